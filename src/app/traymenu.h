#pragma once
// The notification-area icon: its picture follows the engine's status, its tooltip names the
// program, the status and the last backup, a click or a double click brings the window back, and
// its context menu reaches the window and the main commands. On the desktops' StatusNotifierItem
// protocol a click arrives as a single activation and there is no double click, so both count.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "app/trayicons.h"
#include "engine/rgamelist.h"
#include "engine/tstatus.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The tooltip: the program's name, the status text as the window shows it (with any progress it
// carries) and the last backup line.
QString TrayToolTip(const QString& statusText, const QString& lastBackup);

// "Última copia de seguridad: <game>, <date and time>" for the game whose last backup or restore
// on this computer is the newest; a line saying there is none when no game has one.
QString LastBackupText(const TGameList& games);

// The main window's commands that the menu offers. Start and Stop appear only while they can be
// used; the menu's entries show their texts without the mnemonic marks, which a tray menu has no
// use for.
struct TrayCommands {
  QAction* Start = nullptr;
  QAction* Stop = nullptr;
  QAction* Config = nullptr;
  QAction* Exit = nullptr;
  std::function<void()> ShowWindow;  // brings the window back, in front
};

class TrayMenu : public QObject {
  Q_OBJECT

 public:
  // The icon and its menu belong to window. The icon is shown at once.
  TrayMenu(QWidget* window, TrayCommands commands);

  QSystemTrayIcon* Icon() const { return icon; }
  QMenu* Menu() const { return menu; }

  // Shows a status: picture and tooltip.
  void ShowStatus(TStatus status, const QString& statusText, const QString& lastBackup);
  // Whether a message box waits for the user's answer (then the icon says so).
  bool QuestionWaiting() const { return questionWaiting; }
  TTrayState ShownState() const { return shownState; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* Mirror(QAction* source, bool hideWhenDisabled, const char* name);
  void Retranslate();
  void Refresh();
  void CheckQuestion();

  TrayCommands commands;
  QSystemTrayIcon* icon = nullptr;
  QMenu* menu = nullptr;
  QAction* openAction = nullptr;
  QAction* configAction = nullptr;
  const bool symbolic;
  TStatus status = sStopped;
  QString statusText;
  QString lastBackup;
  bool questionWaiting = false;
  bool checkQueued = false;
  TTrayState shownState = TTrayState::Stopped;
  bool iconSet = false;
};
