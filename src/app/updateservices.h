#pragma once
// What the main window's update commands use around them: the HTTP time-outs, the public key
// that signs installers, the elevated start and the busy cursor. One instance for the program;
// widget tests point it at a local server, a test key and a direct start.
#include "engine/updates.h"

UpdateServices& MainWindowUpdateServices();
