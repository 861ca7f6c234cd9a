#pragma once
// What a save folder descends from: the archive it last matched and that archive's ancestry, as
// the game list keeps them and as each new archive's record carries them on.
#include <QString>
#include <optional>

#include "engine/appstate.h"
#include "engine/archiverecord.h"
#include "engine/savefolderrules.h"
#include "engine/zip/zipwriter.h"

// This computer's tag in records: the host name's plain characters, "-", and the machine tag (so
// that people can tell their computers apart, and two with one host name still differ).
QString ComputerTag(const AppState& State);

// The record a backup of Game made now carries: a new id, this computer, the time in UTC, and the
// folder's lineage (its last match, then that archive's ancestors). The digest is the packer's.
RArchiveRecord NewRecordFor(const AppState& State, const RGameList& Game);

// The game's folder now matches the archive of Record (made from it or restored into it); without
// a record nothing is known of the folder's lineage any more.
void RecordLastMatch(RGameList& Game, const std::optional<RArchiveRecord>& Record);

// The folder's lineage takes Record's archive and its ancestors in as well: a save kept against
// it, or the same content, so that the next backup descends from both.
void MergeIntoLineage(RGameList& Game, const RArchiveRecord& Record);

// The digest a backup of SaveFolder would carry now (the files' names, CRC-32s and sizes); nullopt
// when a file cannot be read. A missing folder holds nothing.
std::optional<QString> SaveFolderDigest(const QString& SaveFolder, const LinkRules& Links = LinkRules());
// The same digest of files already listed (ListSaveFiles); nullopt when one cannot be read.
std::optional<QString> SourcesDigest(const QList<ZipSource>& Sources);
