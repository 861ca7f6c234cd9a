#pragma once
// The sweep's judgement of a game's archives by their records: which save descends from which,
// whatever the clocks of the computers that made them said.
#include <QString>

#include "engine/appstate.h"
#include "engine/archiverecord.h"
#include "engine/userprompts.h"

QString rsDivergenceCaption();  // "Partidas separadas"
// "%1" the game, "%2" this computer, "%3" its save's time, "%4" the other computer, "%5" its time.
QString rsDivergence();
QString rsKeepThisSave();
QString rsTakeOtherSave();
QString rsDecideLater();

// Judges the game's archives that carry a record against what its save folder last matched:
// - an archive this folder descends from (or that another archive here descends from) is older
//   and never offered, whatever its stamp;
// - one with the same content digest as the folder's last match needs no question (its lineage
//   joins the folder's);
// - one that descends from the folder's last match is newer: offered as a restore (RestoreGame);
// - any other is a divergence: said once per run, naming the game, both computers and both times,
//   with "keep this computer's save" (its lineage joins the folder's, so the next backup here
//   descends from both) or "take the other computer's save" (this folder is first backed up as
//   an archive of its own, marked as set aside for the other, and then the other is restored).
// A folder with no known match (an older version's list) takes an archive as newer when it has not
// changed since LastSave and the archive is stamped after it (today's rule), and as a divergence
// when it has changed, unless it holds the same content.
// When the records leave nothing to offer, an archive without a record (an older version's, or
// made by hand) stamped after the newest recorded archive's time and after LastSave is newer, as
// the stamp rules would take it; it never hides a question the records raise.
// At most one question per game and sweep, about its most recently made archive. Returns false
// when no archive of the game carries a record: the sweep then keeps its rules by stamp.
// FolderStamp (CloudFolderStamp, taken once per sweep) lets a game whose archives, match and folder
// are as they were at a sweep that had nothing to ask be passed over without looking at a file.
// The judgement alone, changing nothing: the archive the sweep would act on and what it is to the
// game's folder. Archives named in PassOver are looked past, as the sweep looks past declined ones.
enum class TLineageVerdict {
  NoRecords,    // no archive of the game carries a record: stamps decide
  Settled,      // the folder holds or descends from every archive there is, or only older ones remain
  SameContent,  // the newest open archive holds what the folder holds
  Newer,        // it descends from the folder's last match, or has no record and is stamped after all that do
  Diverged,     // it does not: two computers saved apart
};
struct RLineageJudgement {
  TLineageVerdict Verdict = TLineageVerdict::NoRecords;
  TDateTime Time = 0.0;  // the archive's time in the game's Backups
  QString Name;          // its file name
  RArchiveRecord Record;
};
RLineageJudgement JudgeGameByLineage(AppState& State, const RGameList& Game, const QSet<QString>& PassOver = {});

bool SweepGameByLineage(AppState& State, UserPrompts& Prompts, qint32 GameIndex, const QString& FolderStamp = {});

// The cloud folder's modification time as text: it changes whenever a name in it is added,
// removed or renamed (sync clients and our own commits always rename). Empty when unknown.
QString CloudFolderStamp(const QString& CloudFolder);

// Of Names (archives in the cloud folder), those that retention must keep: the newest of each
// branch, an archive with a record that no other archive of Names descends from. Divergences are
// always between such archives.
QSet<QString> BranchTips(AppState& State, const QStringList& Names);

// Of Names (archives in the cloud folder), the saves set aside by a divergence choice, which
// retention keeps until the player deletes them: an archive with a record that a later archive
// took into its lineage without descending from it directly (no archive of Names has it as its
// parent), and whose content no other archive of Names holds. Every computer reads the same
// records, so all of them keep the same archives.
QSet<QString> SetAsideArchives(AppState& State, const QStringList& Names);
