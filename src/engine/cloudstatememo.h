#pragma once
// Where each game stood against the cloud folder, kept on disk between runs of the command-line
// program: judging it reads every record of the game's archives, which for thousands of archives
// takes far longer than a command that only lists. An answer holds while the cloud folder, the
// game's folder and its match are as they were when it was judged.
#include <QHash>
#include <QString>

#include "engine/appstate.h"
#include "engine/cloudstate.h"

class TCloudStateMemo {
 public:
  // Reads the answers kept in Path; a missing or damaged file gives none.
  explicit TCloudStateMemo(QString Path);

  // JudgeCloudState, or the answer kept for the same folder and match. FolderStamp is
  // CloudFolderStamp, taken once before the games are judged.
  RCloudState Judge(AppState& State, qint32 GameIndex, const QString& FolderStamp);

  // Writes the answers of this run (only they: games gone from the list are forgotten) atomically
  // when any changed; a failed write is only a slower next run.
  void Save() const;

 private:
  QString path;
  QHash<QString, RCloudState> kept, used;
  bool changed = false;
};

// The memo's file in the data folder.
QString CloudStateMemoPath(const RConfig& Config);
