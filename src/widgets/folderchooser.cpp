#include "widgets/folderchooser.h"

#include <QFileDialog>

namespace {
std::function<QString(QWidget*, const QString&)>& Chooser() {
  static std::function<QString(QWidget*, const QString&)> chooser;
  return chooser;
}
}  // namespace

QString ChooseFolder(QWidget* Parent, const QString& StartFolder) {
  if (Chooser()) return Chooser()(Parent, StartFolder);
  return QFileDialog::getExistingDirectory(Parent, QString(), StartFolder, QFileDialog::ShowDirsOnly);
}

void SetFolderChooserForTesting(std::function<QString(QWidget*, const QString&)> Chooser_) {
  Chooser() = std::move(Chooser_);
}
