#pragma once
// The platform's folder selection dialog, with a seam through which tests answer it.
#include <QString>
#include <functional>

class QWidget;

// Asks the user for a folder, starting at StartFolder; the empty text means cancelled.
QString ChooseFolder(QWidget* Parent, const QString& StartFolder);

// Tests answer the folder dialog through Chooser; an empty function restores the real dialog.
void SetFolderChooserForTesting(std::function<QString(QWidget* Parent, const QString& StartFolder)> Chooser);
