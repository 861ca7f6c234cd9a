/*
 * Prefers the time in an archive's record and falls back to the game list's own value when there
 * is no cloud folder or no matching record.
 */
#include "engine/recordtimes.h"

#include "engine/cloudarchive.h"

namespace {
TDateTime LocalTimeOf(const RArchiveRecord& Record) { return FromQDateTime(Record.Time.toLocalTime()); }
}  // namespace

TDateTime ShownArchiveTime(AppState& State, const RGameList& Game, TDateTime Time) {
  if (State.Config.CloudFolder.isEmpty()) return Time;
  const RArchiveRecord* r = State.Records.Record(State.Config.CloudFolder, GameArchiveName(Game, Time));
  return r ? LocalTimeOf(*r) : Time;
}

TDateTime ShownSaveTime(AppState& State, const RGameList& Game) {
  if (Game.LastArchiveId.isEmpty() || State.Config.CloudFolder.isEmpty()) return Game.LastSave;
  // Backups holds stamps, not ids, so the records are read in turn until one carries
  // LastArchiveId.
  for (const TDateTime time : Game.Backups) {
    const RArchiveRecord* r = State.Records.Record(State.Config.CloudFolder, GameArchiveName(Game, time));
    if (r && r->Id == Game.LastArchiveId) return LocalTimeOf(*r);
  }
  return Game.LastSave;
}
