#pragma once
// What the start-up asks when the cloud folder is not set or not there. The program ends only
// when the user chooses to: a folder that a sync client has not made yet is created here, and
// another one is chosen in the settings dialog.
#include <QString>

class QWidget;

enum class TCloudFolderAnswer { Create, Choose, Exit };

QString rsCloudFolderWhatNow();       // the line after a missing folder's path
QString rsCloudFolderNeeded();        // the line after "no cloud folder is set"
QString rsCreateCloudFolder();        // "Crear la carpeta"
QString rsChooseCloudFolder();        // "Elegir otra carpeta"
QString rsChooseFirstCloudFolder();   // "Elegir una carpeta"

// Asks about folder: missing when not empty, unset when empty. Escape and the close button
// choose another folder; a box that did not show (the end is pending) is Exit.
TCloudFolderAnswer AskAboutCloudFolder(QWidget* parent, const QString& folder);
