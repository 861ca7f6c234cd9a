#pragma once
// The tray program's settings, game list and cloud folder, loaded as the tray program loads them.
#include <QString>

#include "engine/appstate.h"

// Loads the settings and the game list into State and files the cloud folder's archives under
// their games. False, with the reason in Error, when the settings name no cloud folder or it is
// missing and NeedCloud is set.
bool OpenSession(AppState& State, bool NeedCloud, QString& Error);
