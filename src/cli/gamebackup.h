#pragma once
// One game's backup as the command line makes it, by "backup" and after "wrap".
#include "cli/terminalprompts.h"
#include "engine/appstate.h"

// Refuses (ExitRefused) a disabled game (quietly, with ExitDone, when Quiet), a game whose process
// an earlier game uses, and a running game; asks before backing up over a newer or diverged save
// in the cloud folder. Then BackupGame; ExitFailed when it fails.
int BackUpGame(AppState& State, TerminalPrompts& Prompts, qint32 Index, bool Quiet);
