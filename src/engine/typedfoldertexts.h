#pragma once
// What is said about a typed save folder, by the add-game window and the command line alike.
#include <QString>

QString rsSaveFolderEmpty();
QString rsFolderNotAbsolute();     // "%1": the path
QString rsFolderIsAFile();         // "%1": the path
QString rsCreateFolderQuestion();  // "%1": the path
QString rsFolderNotCreated();      // "%1": the path
