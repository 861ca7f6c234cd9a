#include "app/traymenu.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>

#include "common/constants.h"
#include "common/datetimetext.h"

namespace {
// "&Salir" -> "Salir", "A && B" -> "A & B".
QString WithoutMnemonic(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}
}  // namespace

QString TrayToolTip(const QString& statusText, const QString& lastBackup) {
  QStringList lines{ProgramName};
  if (!statusText.isEmpty()) lines << statusText;
  if (!lastBackup.isEmpty()) lines << lastBackup;
  return lines.join(u'\n');
}

QString LastBackupText(const TGameList& games) {
  const auto newest =
      std::max_element(games.begin(), games.end(),
                       [](const RGameList& a, const RGameList& b) { return a.LastSave < b.LastSave; });
  if (newest == games.end() || newest->LastSave <= 0.0)
    return QCoreApplication::translate("traymenu", "Todavía no hay copias de seguridad");
  return QCoreApplication::translate("traymenu", "Última copia de seguridad: %1, %2")
      .arg(newest->Name, DateTimeText(newest->LastSave));
}

TrayMenu::TrayMenu(QWidget* window, TrayCommands cmds)
    : QObject(window),
      commands(std::move(cmds)),
      symbolic(DesktopWantsSymbolicIcons(qEnvironmentVariable("XDG_CURRENT_DESKTOP"))) {
  menu = new QMenu(window);
  menu->setObjectName("PopupMenuTrayIcon");
  openAction = menu->addAction(QString());
  openAction->setObjectName("TrayItemOpen");
  connect(openAction, &QAction::triggered, this, [this] {
    if (commands.ShowWindow) commands.ShowWindow();
  });
  menu->addSeparator();
  Mirror(commands.Start, true, "TrayItemStart");
  Mirror(commands.Stop, true, "TrayItemStop");
  // The main menu's entry opens the same dialog; here its text says that a window follows.
  configAction = menu->addAction(QString());
  configAction->setObjectName("TrayItemConfig");
  if (commands.Config) {
    const auto sync = [this] { configAction->setEnabled(commands.Config->isEnabled()); };
    connect(commands.Config, &QAction::changed, configAction, sync);
    sync();
    connect(configAction, &QAction::triggered, commands.Config, &QAction::trigger);
  }
  menu->addSeparator();
  Mirror(commands.Exit, false, "TrayItemExit");
  // The menu is a window of its own, so it receives the language change.
  menu->installEventFilter(this);
  // Message boxes come and go without telling anyone; their showing and hiding is watched.
  qApp->installEventFilter(this);
  Retranslate();

  icon = new QSystemTrayIcon(window);
  icon->setObjectName("TrayIcon");
  icon->setContextMenu(menu);
  connect(icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) && commands.ShowWindow)
      commands.ShowWindow();
  });
  Refresh();
  icon->show();
}

QAction* TrayMenu::Mirror(QAction* source, bool hideWhenDisabled, const char* name) {
  auto* action = menu->addAction(QString());
  action->setObjectName(name);
  if (!source) return action;
  const auto sync = [action, source, hideWhenDisabled] {
    action->setText(WithoutMnemonic(source->text()));
    action->setEnabled(source->isEnabled());
    action->setVisible(!hideWhenDisabled || source->isEnabled());
  };
  connect(source, &QAction::changed, action, sync);
  sync();
  connect(action, &QAction::triggered, source, &QAction::trigger);
  return action;
}

void TrayMenu::Retranslate() {
  openAction->setText(QCoreApplication::translate("traymenu", "Abrir %1").arg(ProgramName));
  configAction->setText(QCoreApplication::translate("traymenu", "Configuración..."));
}

void TrayMenu::ShowStatus(TStatus newStatus, const QString& newStatusText, const QString& newLastBackup) {
  status = newStatus;
  statusText = newStatusText;
  lastBackup = newLastBackup;
  Refresh();
}

void TrayMenu::Refresh() {
  const TTrayState state = TrayStateFor(status, questionWaiting);
  // A new picture is sent to the panel only when it changes.
  if (!iconSet || state != shownState) {
    icon->setIcon(TrayIconFor(state, symbolic));
    shownState = state;
    iconSet = true;
  }
  const QString tip = TrayToolTip(statusText, lastBackup);
  if (icon->toolTip() != tip) icon->setToolTip(tip);
}

bool TrayMenu::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::LanguageChange:
      if (watched == menu) Retranslate();
      break;
    case QEvent::Show:
    case QEvent::Hide:
      // Looked at once the box is really shown or gone.
      if (!checkQueued && qobject_cast<QMessageBox*>(watched)) {
        checkQueued = true;
        QTimer::singleShot(0, this, [this] { CheckQuestion(); });
      }
      break;
    default:
      break;
  }
  return false;
}

void TrayMenu::CheckQuestion() {
  checkQueued = false;
  const auto widgets = QApplication::topLevelWidgets();
  const bool waiting = std::any_of(widgets.begin(), widgets.end(), [](QWidget* w) {
    return qobject_cast<QMessageBox*>(w) && w->isVisible() && w->isModal();
  });
  if (waiting == questionWaiting) return;
  questionWaiting = waiting;
  Refresh();
}
