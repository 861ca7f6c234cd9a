#pragma once
// All the small shared helpers in one include.
#include "common/datetimetext.h"
#include "common/pathtools.h"
#include "common/regtools.h"
#include "common/texttools.h"
#include "common/versiontools.h"
