#include "engine/foldercontents.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <vector>

#include "common/errors.h"
#include "common/pathtools.h"
#include "engine/folderswitch.h"
#include "engine/restorereasons.h"
#include "engine/swappart.h"
#include "engine/teststeps.h"
#include "platform/rawfiles.h"

namespace {

QString rsFolderAsItWas(const QByteArray& folder) {
  return QCoreApplication::translate("unitmain", "La carpeta \"%1\" queda como estaba.")
      .arg(ShownPath(folder));
}
QString rsLinkAroundFolder(const QByteArray& link, const QByteArray& folder) {
  return QCoreApplication::translate("unitmain",
                                     "No se puede restaurar a través de \"%1\": lleva a una carpeta que "
                                     "contiene \"%2\", que también se restaura.")
      .arg(ShownPath(link), ShownPath(folder));
}

// One restore: the save folder's part and the parts of the folders its links lead to, which
// switch together or not at all.
class Restore {
 public:
  Restore(const QString& archive, const ZipProgress& progress, RestoreRecord* record, const LinkRules& links)
      : archive_(archive), progress_(progress), record_(record), links_(links) {}

  QStringList Run(const QByteArray& folder) {
    try {
      Add(folder, {});
    } catch (const EFileError& e) {
      DiscardAll();
      // Refused before anything was prepared: the folder has not been touched either.
      if (parts_.empty()) throw EFileError(e.Text() + ' ' + rsFolderAsItWas(folder));
      throw EFileError(Unchanged(e.Text()));
    } catch (...) {
      DiscardAll();
      throw;
    }
    SwitchAll();
    RecordFinished();
    return Finish();
  }

 private:
  // Prepares, extracts and seals one part; the parts its links lead to are added on the way.
  void Add(const QByteArray& given, const QByteArray& prefix) {
    auto owned = std::make_unique<SwapPart>(given, prefix, links_);
    owned->Prepare();
    SwapPart& part = *owned;
    parts_.push_back(std::move(owned));
    part.Extract(archive_, parts_.size() == 1 ? progress_ : ZipProgress{},
                 [this](const QByteArray& link, const QByteArray& under) { Linked(link, under); });
    if (&part == parts_.front().get()) {
      if (record_) part.journal.record = *record_;
      for (std::size_t i = 1; i < parts_.size(); ++i) part.journal.parts.append(parts_[i]->journal.work);
    } else {
      part.journal.group = parts_.front()->journal.work;
    }
    part.Seal();
  }

  // A folder already in the restore, or inside one, comes back through that part's own tree;
  // one that holds a part would carry that part along when it switched.
  void Linked(const QByteArray& link, const QByteArray& prefix) {
    std::string resolved, why;
    if (!platform::ResolvePath(link.toStdString(), resolved, why))
      throw EFileError(rsCannotPrepare(link, why));
    const QByteArray target = QByteArray::fromStdString(resolved);
    for (const auto& part : parts_) {
      const QByteArray& folder = part->journal.folder;
      if (target == folder || target.startsWith(folder + '/')) return;
      if (folder.startsWith(target + '/') || target == "/")
        throw EFileError(rsLinkAroundFolder(link, folder));
    }
    Add(link, prefix);
  }

  // The linked folders first, the save folder last. The order does not decide the outcome: the
  // record that all of them switched does.
  std::vector<SwapPart*> SwitchOrder() const {
    std::vector<SwapPart*> order;
    for (std::size_t i = 1; i < parts_.size(); ++i) order.push_back(parts_[i].get());
    order.push_back(parts_.front().get());
    return order;
  }

  void SwitchAll() {
    const std::vector<SwapPart*> order = SwitchOrder();
    std::size_t begun = 0;
    try {
      for (SwapPart* part : order) {
        ++begun;
        part->Switch();
      }
      if (order.size() > 1) Commit();
    } catch (const EFileError& e) {
      SwitchBack(order, begun);
      throw EFileError(Unchanged(e.Text()));
    } catch (...) {
      SwitchBack(order, begun);
      throw;
    }
    if (order.size() > 1) ReachedStep("committed");
  }

  // The record that every part has switched is what the next start goes by: before it, every
  // part is undone; after it, every part is finished. The switches reach the disk first.
  void Commit() {
    SwapPart& main = *parts_.front();
    std::string error;
    for (const auto& part : parts_)
      if (!platform::SyncFileSystem(part->journal.folder.toStdString(), error))
        throw EFileError(rsCannotPrepare(part->journal.folder, error));
    main.journal.committed = true;
    QString why;
    if (!WriteJournal(main.journal, why)) {
      main.journal.committed = false;
      QString ignored;
      WriteJournal(main.journal, ignored);  // in case the record reached the disk all the same
      throw EFileError(rsCannotPrepare(main.journal.folder, why.toStdString()));
    }
  }

  // Every part that began to switch goes back, the last first. When one cannot, nothing is
  // removed, and the text says where the old contents are; the next start tries again.
  void SwitchBack(const std::vector<SwapPart*>& order, std::size_t begun) {
    QStringList lost;
    for (std::size_t i = begun; i-- > 0;) {
      std::string error;
      if (!order[i]->SwitchBack(error))
        lost.append(rsRollbackLost(order[i]->journal.folder, order[i]->journal.work));
    }
    if (!lost.isEmpty()) throw EFileError(lost.join('\n'));
    DiscardAll();
  }

  void DiscardAll() {
    for (std::size_t i = parts_.size(); i-- > 0;) parts_[i]->Discard();
  }

  // A failure after which every folder is as it was says so of each, and names the files where
  // they belong, not in the work folders.
  QString Unchanged(QString text) const {
    for (const auto& part : parts_)
      text = ReadableRestoreError(text, part->journal.work, part->journal.folder);
    for (const auto& part : parts_) text += ' ' + rsFolderAsItWas(part->journal.folder);
    return text;
  }

  // A restore of one folder that carries a record says in its journal that it switched, so that the
  // journal, kept until the record reaches the game list, is never taken for an unfinished one.
  // Should that write fail, the journal still settles as finished: the swap itself shows it.
  void RecordFinished() {
    SwapPart& main = *parts_.front();
    if (!record_ || parts_.size() > 1) return;
    main.journal.committed = true;
    QString ignored;
    WriteJournal(main.journal, ignored);
    ReachedStep("committed");
  }

  // The old copies go, the save folder's last: its journal, with the record that every part
  // switched, stays until every other part's work has gone, so that an interrupted removal is
  // still finished at the next start.
  QStringList Finish() {
    QStringList warnings;
    for (const auto& part : parts_) warnings += part->notes;
    const std::vector<SwapPart*> order = SwitchOrder();
    std::string firstError;
    for (SwapPart* part : order) {
      std::string error;
      const bool last = part == order.back();
      if (last && !firstError.empty()) {
        warnings.append(rsOldCopyLeft(part->journal.folder, part->journal.work, firstError));
      } else if (last && record_) {
        // The journal stays with the record until ForgetRestoreRecord; only the copies go.
        if (!part->RemoveTrees(error))
          warnings.append(rsOldCopyLeft(part->journal.folder, part->journal.work, error));
        record_->work = part->journal.work;
      } else if (!part->RemoveWork(error)) {
        warnings.append(rsOldCopyLeft(part->journal.folder, part->journal.work, error));
        if (firstError.empty()) firstError = error;
      }
      if (!last) ReachedStep("old-copy-removed");  // still during the removal
    }
    return warnings;
  }

  QString archive_;
  ZipProgress progress_;
  RestoreRecord* record_ = nullptr;
  const LinkRules& links_;
  std::vector<std::unique_ptr<SwapPart>> parts_;  // in the order they were begun: the save folder's first
};

}  // namespace

void ForgetRestoreRecord(const RestoreRecord& record) {
  std::string ignored;  // what cannot go now, the next start settles again
  if (!record.work.isEmpty()) folderswitch::RemoveWork(record.work, ignored);
}

QStringList ReplaceFolderContents(const QString& Folder, const QString& Archive, const LinkRules& Links,
                                  const ZipProgress& progress, RestoreRecord* record) {
  if (Folder.isEmpty())
    throw EFileError(
        QCoreApplication::translate("unitmain", "El juego no tiene carpeta de partidas guardadas."));
  return Restore(Archive, progress, record, Links)
      .Run(QFile::encodeName(ResolvedSaveFolder(Folder)));
}
