#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "common/datetime.h"

// One game of the list.
struct RGameList {
  QString Name;
  QString Process;  // executable file name, no folder; names the game's archives
  QString SaveFolder;
  TDateTime LastSave = 0.0;  // last backup made or restored on this computer; 0.0 = never
  bool Running = false;      // memory only
  bool Enabled = true;
  QList<TDateTime> Backups;  // memory only: archive times found by the sweeps
  // Memory only: the name each archive of Backups was found under. Other tools and file systems
  // may change the letter case of "SVA-" or ".zip", so a restore opens the file the sweep saw.
  QMap<TDateTime, QString> BackupFiles;
  // The archive this save folder last matched (made from it or restored into it), from its record:
  // its id, content digest and lineage (parent first). Empty when not known (an older version's
  // list, or an archive without a record). Stored under keys that older versions do not read.
  QString LastArchiveId;
  QString LastDigest;
  QStringList LastLineage;
  // Stays with the game through renames and moves, so that two programs' edits of one game meet;
  // stored. Empty until the game is first saved.
  QString Id;
};

using TGameList = QList<RGameList>;
