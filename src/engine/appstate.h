#pragma once
// The state Sorvane keeps for the whole run. The main window owns one instance and hands it
// to the engine's operations; tests build their own.
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "engine/jobend.h"
#include "engine/rconfig.h"
#include "engine/recordcache.h"
#include "engine/rgamelist.h"
#include "engine/rupdatedata.h"
#include "engine/tstatus.h"

struct AppState {
  RConfig Config;
  TGameList GameList;
  // The list as the file held it when this program last read or wrote it (none before the first
  // reading), and the file's stamp then: what GameList changed since is this program's own edit.
  std::optional<TGameList> StoredList;
  QString StoredStamp;
  RUpdateData UpdateData;
  RUpdateData UpdateTemplate;
  qint32 UpdateAvailable = 0;
  bool Closing = false;  // shutdown has begun; never cleared
  bool IniFile = false;  // settings live in the settings file, not the key store
  QString IniFileName;
  // Set by the main window: SetConfig applies the sweep interval (milliseconds) to its cloud
  // timer through it. Empty in tests that do not watch it.
  std::function<void(qint32 msec)> SetCloudTimerInterval;
  // A sweep is running, possibly waiting in a restore question whose nested event loop delivers
  // timer ticks: a sweep that starts meanwhile returns at once, so no second question is stacked
  // on the first and the list is not filed twice over.
  bool Sweeping = false;
  // A backup or a restore runs on its worker thread while events go on (RunLongJob): the poll and
  // the sweep return at once, and whatever would change the game list waits until it is false.
  bool Working = false;
  // Set by the main window: shows a running job's status and percentage (0-100), and is called
  // with -1 when the job has ended. Empty in tests that do not watch it.
  std::function<void(TStatus Kind, int Percent)> ShowJob;
  // Set by the main window: told when a backup or a restore has ended, made or failed. Empty in
  // tests that do not watch it.
  std::function<void(const RJobEnd&)> JobEnded;
  // Archive file names answered "No" in this run: a declined restore is not asked about again
  // until a newer archive arrives.
  QSet<QString> DeclinedArchives;
  // Archive file names already reported as stamped too far ahead of this computer's clock.
  QSet<QString> ReportedFutureArchives;
  // Files with an archive's name whose central directory cannot be read: never offered, and told
  // once in a run (ReportedDamagedArchives).
  QSet<QString> DamagedArchives;
  QSet<QString> ReportedDamagedArchives;
  // Links left out of backups ("process|link"), told once in a run.
  QSet<QString> ReportedLeftOutLinks;
  // The last report of games sharing a process name: said once, again only when it changes.
  QString ReportedSharedProcesses;
  // The records of the cloud folder's archives, by name, size and modification time.
  TRecordCache Records;
  // Games whose archives needed no question at the last sweep, by process: the state they were
  // judged in (CloudFolderStamp, folder, match, number of archives).
  QHash<QString, QPair<QString, bool>> SettledGames;
  // The cloud folder's archive names at the last sweep, with the folder's modification time taken
  // before they were read. While that time stays as it was, and each game still has the archives
  // it had after filing, a sweep neither reads nor files the names again.
  struct RCloudListing {
    QString Folder, Stamp;
    bool Trusted = false;  // the stamp was old enough when read (see CheckCloudFolder)
    QStringList Names;
    QList<QPair<QString, qsizetype>> Filed;  // each game's process and number of archives after filing
  } CloudListing;
  // Divergences already put to the user in this run ("process|this id|other id").
  QSet<QString> AskedDivergences;
  // This computer's tag in the archives' records; empty: the system's (ComputerTag()).
  QString ComputerTag;
};
