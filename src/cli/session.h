#pragma once
// The tray program's settings, game list and cloud folder, loaded as the tray program loads them.
#include <QCommandLineParser>
#include <QString>

#include "engine/appstate.h"

// The settings, the language they choose and the data folder they imply.
void LoadSettings(AppState& State);

// After LoadSettings: the game list, with the cloud folder's archives filed under their games.
// False, with the reason in Error, as OpenSession.
bool OpenGames(AppState& State, bool NeedCloud, QString& Error);

// Loads the settings and the game list into State and files the cloud folder's archives under
// their games. False, with the reason in Error, when the settings name no cloud folder or it is
// missing and NeedCloud is set.
bool OpenSession(AppState& State, bool NeedCloud, QString& Error);

// OpenSession that says the reason on stderr itself.
bool OpenSessionOrComplain(AppState& State, bool NeedCloud);

// Opens the session and finds the one game that Parser's only argument names; -1 after saying
// why not, with the exit code in Code.
qint32 OpenOneGame(const QCommandLineParser& Parser, AppState& State, bool NeedCloud, int& Code);

// Before a command touches the save folder of the game of Process (of every game when empty):
// finishes or undoes a restore of it that was interrupted (SettleInterruptedRestores) and says on
// stderr what became of each; returns those texts. The game list is read first when it is empty.
QStringList SettleInterrupted(AppState& State, const QString& Process = {});
