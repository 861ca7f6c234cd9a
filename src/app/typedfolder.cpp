#include "app/typedfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "common/constants.h"
#include "common/texttools.h"
#include "common/typedpath.h"
#include "widgets/modal.h"

namespace {
void Tell(QWidget* parent, const QString& text) {
  ShowMessageBox(parent, QMessageBox::Warning, ProgramName, text, {rsOK()}, 0);
}
}  // namespace

std::optional<QString> AcceptTypedFolder(QWidget* parent, const QString& typed) {
  const QString folder = ExpandTypedPath(typed);
  if (folder.isEmpty()) {
    Tell(parent, rsSaveFolderEmpty());
    return std::nullopt;
  }
  // A relative path would be read against whatever folder the program was started from.
  if (!QDir::isAbsolutePath(folder)) {
    Tell(parent, rsFolderNotAbsolute().arg(folder));
    return std::nullopt;
  }
  const QFileInfo info(folder);
  if (info.isDir()) return QDir::cleanPath(folder);
  if (info.exists()) {
    Tell(parent, rsFolderIsAFile().arg(folder));
    return std::nullopt;
  }
  const int answer = ShowMessageBox(parent, QMessageBox::Question, ProgramName,
                                    rsCreateFolderQuestion().arg(folder), {rsYes(), rsNo()}, 1, 0);
  if (answer != 0) return std::nullopt;
  if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
    Tell(parent, rsFolderNotCreated().arg(folder));
    return std::nullopt;
  }
  return QDir::cleanPath(folder);
}

bool AcceptTypedFolder(QWidget* parent, QLineEdit* edit) {
  const std::optional<QString> folder = AcceptTypedFolder(parent, edit->text());
  if (!folder) {
    edit->setFocus();
    return false;
  }
  if (edit->text() != *folder) edit->setText(*folder);
  return true;
}
