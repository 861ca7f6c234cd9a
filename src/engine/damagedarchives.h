#pragma once
// Files in the cloud folder that carry an archive's name but are no archive one could restore
// (a sync client's partial copy, junk, a broken central directory). They are never offered: a
// "yes" to one would only end in an error, and it would hide the game's older whole archives.
#include <QString>

#include "engine/appstate.h"
#include "engine/userprompts.h"

// Whether the cloud folder's archive Name is damaged; a damaged one is added to
// State.DamagedArchives. Reads its central directory once per name, size and time.
bool IsDamagedArchive(AppState& State, const QString& Name);

// "The files ... are damaged", naming them.
QString DamagedArchivesText(const QStringList& Names);

// Tells the damaged archives found in this run that were not told yet, in one message.
void ReportDamagedArchives(AppState& State, UserPrompts& Prompts);
