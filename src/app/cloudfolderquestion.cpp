/*
 * Asks what to do about an unusable cloud folder and only reports the choice; creating or picking
 * a folder is left to the caller. The path's form selects one of two boxes, and the clicked
 * button's index becomes the answer, so label order and index mapping must change together.
 */
#include "app/cloudfolderquestion.h"

#include <QCoreApplication>
#include <QDir>

#include "common/constants.h"
#include "engine/configstore.h"
#include "widgets/modal.h"

// Qt finds a translation by context and source text; altering either loses the match and shows the
// Spanish.
QString rsCloudFolderWhatNow() {
  return QCoreApplication::translate("unitmain",
                                     "Puedes crearla ahora, elegir otra carpeta o salir del programa.");
}
QString rsCloudFolderNeeded() {
  return QCoreApplication::translate(
      "unitmain", "Sorvane guarda las copias de seguridad en esa carpeta: elige una o sal del programa.");
}
QString rsCreateCloudFolder() { return QCoreApplication::translate("unitmain", "Crear la carpeta"); }
QString rsChooseCloudFolder() { return QCoreApplication::translate("unitmain", "Elegir otra carpeta"); }
QString rsChooseFirstCloudFolder() { return QCoreApplication::translate("unitmain", "Elegir una carpeta"); }

namespace {
QString rsExitProgram() { return QCoreApplication::translate("unitmain", "Salir"); }
}  // namespace

TCloudFolderAnswer AskAboutCloudFolder(QWidget* parent, const QString& folder) {
  // Only a full path is offered for creation: a relative one would be made wherever the program
  // happened to start.
  if (!QDir::isAbsolutePath(folder)) {
    const int answer = ShowUnaskedMessageBox(
        parent, QMessageBox::Warning, ProgramName,
        [folder] {
          // An empty path also counts as not absolute and gets the "not set" text; "saves" gets
          // "does not exist" with the path below it.
          return (folder.isEmpty() ? rsCloudFolderNotSet() : rsCloudFolderDoesNotExist() + "\n" + folder) + "\n" +
                 rsCloudFolderNeeded();
        },
        {rsChooseFirstCloudFolder, rsExitProgram}, 0, 0);
    return answer == 0 ? TCloudFolderAnswer::Choose : TCloudFolderAnswer::Exit;
  }
  // Existence isn't tested here, though the text denies it: the caller must know the folder is
  // missing.
  const int answer = ShowUnaskedMessageBox(
      parent, QMessageBox::Warning, ProgramName,
      [folder] { return rsCloudFolderDoesNotExist() + "\n" + folder + "\n" + rsCloudFolderWhatNow(); },
      {rsCreateCloudFolder, rsChooseCloudFolder, rsExitProgram}, 1, 0);
  switch (answer) {
    case 0:
      return TCloudFolderAnswer::Create;
    case 1:
      return TCloudFolderAnswer::Choose;
    // Index 2 and any unexpected value mean exit, so a folder is created only on an explicit 0.
    default:
      return TCloudFolderAnswer::Exit;
  }
}
