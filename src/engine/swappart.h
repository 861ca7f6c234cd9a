#pragma once
// One folder of a restore: the save folder, or a folder that a link in it leads to. Each is
// extracted and switched in a hidden work folder of its own beside it (or inside it, for a mount
// point); ReplaceFolderContents ties the parts of one restore together.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "engine/restorejournal.h"
#include "engine/savefolderrules.h"
#include "engine/zip/zipprogress.h"
#include "platform/filelock.h"

class SwapPart {
 public:
  // given: the folder as the game list or the link names it; prefix: the archive's entries for
  // it ("" for the save folder, "link/" for a linked one).
  // links: where the links below it may lead; outlives the part.
  SwapPart(const QByteArray& given, const QByteArray& prefix, const LinkRules& links)
      : given_(given), prefix_(prefix), links_(links) {}

  // Resolves the folder (creating a missing one with its parents) and makes the work folder.
  // Throws EFileError, leaving nothing behind.
  void Prepare();

  // Extracts the archive's entries into new/ and notes what stays (entries no backup holds). Each
  // link to a folder stays a link; linked is called with its path and the archive prefix for the
  // folder it leads to. A link that may not lead where it does (links) is never written through:
  // the archive's entries below its name are left out, and notes says so. Throws EFileError;
  // Discard then removes the work.
  using Linked = std::function<void(const QByteArray& link, const QByteArray& prefix)>;
  void Extract(const QString& archive, const ZipProgress& progress, const Linked& linked);

  // Flushes new/ to the disk and writes the journal: from here on the next start can finish or
  // undo this part. Throws EFileError.
  void Seal();

  // Moves the kept entries into new/ and switches new/ in: in one step, else entry by entry.
  // Throws EFileError with a text that names the folder; SwitchBack then undoes what was done.
  void Switch();

  bool SwitchBack(std::string& error) const;

  // Removes the work folder (and the folders Prepare created) after a restore that did not happen.
  void Discard();

  // Removes the old copy after a restore that happened.
  bool RemoveWork(std::string& error) const;
  // The same, but the journal stays.
  bool RemoveTrees(std::string& error) const;

  RestoreJournal journal;
  // What the player must hear about a part that switched: links the restore did not go through.
  QStringList notes;

 private:
  bool MakeParents(const QByteArray& relative);
  void KeepWayToMounts();
  QList<QByteArray> MovableEntries(const QByteArray& tree, const QByteArray& skip) const;
  void Graft();
  bool ExchangeDone();
  void MoveOneByOne();
  void Record();

  // Folders created for a missing save folder, outermost first: removed again (only while empty)
  // when the restore does not happen.
  QList<QByteArray> created_;
  // Mount points below the folder, and the folders on the way to them, relative to it: they stay
  // where they are, the entries around them are moved.
  QList<QByteArray> mounts_, onTheWay_;
  QByteArray given_;
  QByteArray prefix_;
  const LinkRules& links_;
  // Held while this restore runs: the clean-up of interrupted restores (another program's start
  // or command) leaves a work folder alone while someone holds it.
  std::unique_ptr<platform::FileLock> running_;
};

// Texts shared by the restore and its parts.
QString rsCannotPrepare(const QByteArray& folder, const std::string& reason);
QString rsRollbackLost(const QByteArray& folder, const QByteArray& work);
QString rsOldCopyLeft(const QByteArray& folder, const QByteArray& work, const std::string& reason);
