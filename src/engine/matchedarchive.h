#pragma once
// The archive a game's save folder last matched, as the cloud folder holds it now.
#include <QString>

#include "engine/appstate.h"

// The file name of the game's archive whose record carries LastArchiveId, when it is in the cloud
// folder and whole; empty when the game has no known match, or that archive has gone (retention,
// deleted by hand) or is damaged. Reads the records of the game's archives (State.Records).
QString MatchedArchiveInCloud(AppState& State, const RGameList& Game);
