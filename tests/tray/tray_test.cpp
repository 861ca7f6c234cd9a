// The tray icon as a desktop's panel sees it: through a StatusNotifierItem watcher on a private
// session bus, the way KDE Plasma, GNOME's AppIndicator extension, Cinnamon and XFCE reach it.
// The tests click the item (Activate), read its tooltip and pictures, and walk its dbusmenu.
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/traymenu.h"
#include "app/unitconfig.h"
#include "app/unitmain.h"
#include "common/datetimetext.h"
#include "common/i18n.h"
#include "engine/userprompts.h"
#include "support/eventloop.h"
#include "support/modalanswer.h"
#include "support/tempenv.h"
#include "ui_unitconfig.h"
#include "ui_unitmain.h"
#include "widgets/guardedapplication.h"
#include "widgets/shutdown.h"
#include "widgets/statetimer.h"

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString kItemPath = "/StatusNotifierItem";
const QString kItemInterface = "org.kde.StatusNotifierItem";
const QString kMenuInterface = "com.canonical.dbusmenu";

// A call on the session bus, answered while the event loop runs: the item lives in this very
// process, and its answer needs the loop. Waits at most ten seconds.
QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& args = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(args);
  QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 10000);
  WaitFor([&] { return pending.isFinished(); }, 11000);
  return pending.reply();
}

QVariant Property(const QString& service, const QString& path, const QString& interface,
                  const QString& name) {
  const QDBusMessage reply = Call(service, path, "org.freedesktop.DBus.Properties", "Get", {interface, name});
  if (reply.type() != QDBusMessage::ReplyMessage) return {};
  return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// The process behind a bus name.
qint64 OwnerPid(const QString& service) {
  const QDBusMessage reply = Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "GetConnectionUnixProcessID", {service});
  return reply.arguments().value(0, -1).toLongLong();
}

QStringList RegisteredItems() {
  return qdbus_cast<QStringList>(Property("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                          "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"));
}

// One entry of a dbusmenu layout: (ia{sv}av).
struct MenuNode {
  int id = 0;
  QVariantMap properties;
  QList<MenuNode> children;
  QString Label() const { return properties.value("label").toString(); }
  bool Visible() const { return properties.value("visible", true).toBool(); }
  bool Enabled() const { return properties.value("enabled", true).toBool(); }
};

MenuNode ReadNode(const QDBusArgument& arg) {
  MenuNode node;
  arg.beginStructure();
  arg >> node.id >> node.properties;
  arg.beginArray();
  while (!arg.atEnd()) {
    QDBusVariant child;
    arg >> child;
    node.children << ReadNode(child.variant().value<QDBusArgument>());
  }
  arg.endArray();
  arg.endStructure();
  return node;
}

// The item's pictures: (iiay) each, ARGB32 in network byte order.
QMap<int, QByteArray> ReadPixmaps(const QDBusArgument& arg) {
  QMap<int, QByteArray> pixmaps;
  arg.beginArray();
  while (!arg.atEnd()) {
    int w = 0, h = 0;
    QByteArray data;
    arg.beginStructure();
    arg >> w >> h >> data;
    arg.endStructure();
    if (w == h) pixmaps.insert(w, data);
  }
  arg.endArray();
  return pixmaps;
}

// What a panel reads of one item.
class PanelView {
 public:
  explicit PanelView(QString service) : service(std::move(service)) {}

  bool Activate() {
    return Call(service, kItemPath, kItemInterface, "Activate", {0, 0}).type() == QDBusMessage::ReplyMessage;
  }

  QString ToolTipTitle() {
    const QVariant v = Property(service, kItemPath, kItemInterface, "ToolTip");
    const auto arg = v.value<QDBusArgument>();
    QString iconName, title, text;
    arg.beginStructure();
    arg >> iconName;
    ReadPixmaps(arg);
    arg >> title >> text;
    arg.endStructure();
    return title;
  }

  QMap<int, QByteArray> IconPixmaps() {
    return ReadPixmaps(Property(service, kItemPath, kItemInterface, "IconPixmap").value<QDBusArgument>());
  }

  QString MenuPath() {
    return Property(service, kItemPath, kItemInterface, "Menu").value<QDBusObjectPath>().path();
  }

  // The menu's top-level entries that a panel would show, by label.
  QList<MenuNode> VisibleEntries() {
    const QDBusMessage reply = Call(service, MenuPath(), kMenuInterface, "GetLayout", {0, -1, QStringList()});
    if (reply.arguments().size() < 2) return {};
    QList<MenuNode> out;
    for (const MenuNode& n : ReadNode(reply.arguments().at(1).value<QDBusArgument>()).children)
      if (n.Visible() && !n.Label().isEmpty()) out << n;
    return out;
  }
  QStringList VisibleLabels() {
    QStringList labels;
    for (const MenuNode& n : VisibleEntries()) labels << n.Label();
    return labels;
  }

  // Clicks the visible, enabled entry with this label; false when there is none. The answer may
  // come only once a dialog the entry opened has closed, so it is not waited for.
  bool Click(const QString& label) {
    for (const MenuNode& n : VisibleEntries()) {
      if (n.Label() != label || !n.Enabled()) continue;
      QDBusMessage call = QDBusMessage::createMethodCall(service, MenuPath(), kMenuInterface, "Event");
      call.setArguments({n.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
      QDBusConnection::sessionBus().asyncCall(call);
      return true;
    }
    return false;
  }

 private:
  QString service;
};

class TrayTest : public TempEnvTest {
 protected:
  void SetUp() override {
    Shutdown::ResetForTests();
    cloud = env.Path("cloud");
    QDir().mkpath(cloud);
    TempEnv::WriteFile(env.Work() + "/Sorvane.ini",
                       QStringLiteral("[Cloud]\nFolder=%1\n[Misc]\nDevVerWarning=0\n").arg(cloud).toUtf8());
  }
  void TearDown() override {
    delete form;
    Shutdown::ResetForTests();
  }

  // Starts the main window and waits for its item to reach the watcher.
  PanelView Start(const QStringList& args = {"/IgnoreBadExePath"}) {
    const QStringList before = RegisteredItems();
    form = new TFormMain(args);
    form->show();
    QString item;
    WaitFor([&] {
      for (const QString& i : RegisteredItems())
        if (!before.contains(i)) item = i;
      return !item.isEmpty();
    });
    EXPECT_FALSE(item.isEmpty()) << "the tray icon never registered with the watcher";
    return PanelView(item.section(u'/', 0, 0));
  }

  QString StatusText() { return form->form()->LabeledEditStatus->text(); }

  QString cloud;
  QPointer<TFormMain> form;
};

TEST_F(TrayTest, ClickingTheIconBringsTheMinimisedWindowBack) {
  PanelView panel = Start();
  ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
  ASSERT_TRUE(WaitFor([&] { return form->isVisible(); }));

  form->showMinimized();
  ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));  // only the tray icon remains
  ASSERT_TRUE(panel.Activate());                             // the protocol's click: a single activation
  EXPECT_TRUE(WaitFor([&] { return form->isVisible() && !form->isMinimized(); }));

  // Clicking while the window is shown keeps it shown.
  ASSERT_TRUE(panel.Activate());
  QCoreApplication::processEvents();
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->isMinimized());
  EXPECT_FALSE(Shutdown::Pending());
}

TEST_F(TrayTest, StartedMinimisedTheWindowComesBackFromTheMenu) {
  PanelView panel = Start({"/IgnoreBadExePath", "/minimized"});
  ASSERT_TRUE(WaitFor([&] { return !form->isVisible() && !form->Creating; }));
  ASSERT_TRUE(panel.Click("Abrir Sorvane"));
  EXPECT_TRUE(WaitFor([&] { return form->isVisible() && !form->isMinimized(); }));
}

TEST_F(TrayTest, TooltipAndPictureFollowTheStatusAndTheLastBackup) {
  PanelView panel = Start();
  ASSERT_TRUE(WaitFor([&] { return panel.ToolTipTitle().contains("A la espera"); }));
  EXPECT_EQ(panel.ToolTipTitle(), "Sorvane\nA la espera\nTodavía no hay copias de seguridad");
  const QMap<int, QByteArray> idle = panel.IconPixmaps();
  for (int size : {16, 22, 24}) EXPECT_TRUE(idle.contains(size)) << size << " px missing";

  RGameList older{.Name = "Old Game", .Process = "old.exe", .SaveFolder = cloud, .LastSave = 46000.5};
  RGameList newer{.Name = "Nuevo Juego", .Process = "new.exe", .SaveFolder = cloud, .LastSave = 46001.25};
  form->State.GameList = {older, newer, RGameList{.Name = "Never", .Process = "n.exe", .SaveFolder = cloud}};
  form->form()->MenuItemStop->trigger();
  const QString stopped =
      "Sorvane\nDetenido\nÚltima copia de seguridad: Nuevo Juego, " + DateTimeText(46001.25);
  EXPECT_TRUE(WaitFor([&] { return panel.ToolTipTitle() == stopped; })) << panel.ToolTipTitle().toStdString();
  const QMap<int, QByteArray> stoppedPixmaps = panel.IconPixmaps();
  EXPECT_EQ(stoppedPixmaps.keys(), idle.keys());
  EXPECT_NE(stoppedPixmaps.value(22), idle.value(22));  // another picture
}

TEST_F(TrayTest, AQuestionWaitingShowsInTheIconUntilAnswered) {
  PanelView panel = Start();
  ASSERT_TRUE(WaitFor([&] { return StatusText() == "A la espera"; }));
  WaitFor([&] { return form->Tray->ShownState() == TTrayState::Idle; });
  const QByteArray idle = panel.IconPixmaps().value(22);

  bool sawQuestion = false;
  QByteArray during;
  AnswerNextModal([&](QWidget* box) {
    WaitFor([&] { return form->Tray->ShownState() == TTrayState::Question; });
    sawQuestion = form->Tray->ShownState() == TTrayState::Question;
    during = panel.IconPixmaps().value(22);
    ClickButton(box, "No");
  });
  form->Prompts().AskYesNo("Sorvane", "¿Restaurar?");
  EXPECT_TRUE(sawQuestion);
  EXPECT_NE(during, idle);
  EXPECT_TRUE(WaitFor([&] { return form->Tray->ShownState() == TTrayState::Idle; }));
  EXPECT_TRUE(WaitFor([&] { return panel.IconPixmaps().value(22) == idle; }));
}

TEST_F(TrayTest, TheMenuStopsStartsAndEndsTheProgram) {
  PanelView panel = Start();
  ASSERT_TRUE(WaitFor([&] { return form->TimerProcesses->Enabled(); }));
  EXPECT_TRUE(WaitFor([&] {
    return panel.VisibleLabels() ==
           QStringList({"Abrir Sorvane", "Detener funcionamiento", "Configuración...", "Salir"});
  })) << panel.VisibleLabels().join(" | ").toStdString();

  ASSERT_TRUE(panel.Click("Detener funcionamiento"));
  EXPECT_TRUE(WaitFor([&] { return StatusText() == "Detenido"; }));
  EXPECT_FALSE(form->TimerProcesses->Enabled());
  EXPECT_FALSE(form->TimerCloud->Enabled());
  EXPECT_TRUE(WaitFor([&] {
    return panel.VisibleLabels() ==
           QStringList({"Abrir Sorvane", "Iniciar funcionamiento", "Configuración...", "Salir"});
  })) << panel.VisibleLabels().join(" | ").toStdString();

  ASSERT_TRUE(panel.Click("Iniciar funcionamiento"));
  EXPECT_TRUE(WaitFor([&] { return StatusText() == "A la espera" && form->TimerCloud->Enabled(); }));

  // The main menu's mnemonic marks stay out of the tray menu.
  form->form()->MenuItemExit->setText("&Salir");
  ASSERT_TRUE(WaitFor([&] { return panel.VisibleLabels().value(3) == "Salir"; }));
  ASSERT_TRUE(panel.Click("Salir"));
  EXPECT_TRUE(WaitFor([] { return Shutdown::Pending(); }));
  EXPECT_TRUE(LoopEndsByItself());
}

TEST_F(TrayTest, SettingsFromTheMenuOpenTheSettingsDialog) {
  PanelView panel = Start();
  QString opened;
  AnswerNextModal([&](QWidget* w) {
    opened = QString::fromLatin1(w->metaObject()->className());
    if (auto* dialog = qobject_cast<TFormConfig*>(w)) dialog->form()->BitBtnCancel->click();
  });
  ASSERT_TRUE(WaitFor([&] { return panel.Click("Configuración..."); }));
  EXPECT_TRUE(WaitFor([&] { return !opened.isEmpty(); }));
  EXPECT_EQ(opened, "TFormConfig");
  EXPECT_FALSE(Shutdown::Pending());
}

TEST_F(TrayTest, TheMenuFollowsALanguageChange) {
  SetCatalogueLocation(SORVANE_SOURCE_DIR "/languages", "Sorvane");
  PanelView panel = Start();
  ASSERT_TRUE(WaitFor([&] { return form->TimerProcesses->Enabled(); }));
  SetDefaultLang("en");
  EXPECT_TRUE(WaitFor([&] {
    return panel.VisibleLabels() == QStringList({"Open Sorvane", "Stop monitoring", "Settings...", "Exit"});
  })) << panel.VisibleLabels().join(" | ").toStdString();
  EXPECT_TRUE(WaitFor([&] {
    return panel.ToolTipTitle().startsWith("Sorvane\n") && !panel.ToolTipTitle().contains("A la espera");
  }));
  SetDefaultLang("es");
}

// The program itself, as a user meets it: started minimised into the tray, brought back with a
// click on its icon, ended from its menu.
class TrayProgramTest : public TempEnvTest {
 protected:
  // How many of the program's windows the X server shows.
  static int ViewableWindows(qint64 pid) {
    QProcess tree;
    tree.start("xwininfo", {"-root", "-tree"});
    tree.waitForFinished(10000);
    int viewable = 0;
    static const QRegularExpression line(R"(^\s*(0x[0-9a-f]+) "Sorvane")");
    for (const QString& l : QString::fromUtf8(tree.readAllStandardOutput()).split(u'\n')) {
      const auto m = line.match(l);
      if (!m.hasMatch()) continue;
      QProcess info;
      info.start("xprop", {"-id", m.captured(1), "_NET_WM_PID"});
      info.waitForFinished(10000);
      if (!QString::fromUtf8(info.readAllStandardOutput()).contains(QString::number(pid))) continue;
      QProcess state;
      state.start("xwininfo", {"-id", m.captured(1)});
      state.waitForFinished(10000);
      if (state.readAllStandardOutput().contains("IsViewable")) ++viewable;
    }
    return viewable;
  }
};

TEST_F(TrayProgramTest, MinimisedSorvaneComesBackOnAClickAndEndsFromTheMenu) {
  const QString cloud = env.Path("cloud");
  QDir().mkpath(cloud);
  TempEnv::WriteFile(
      env.Work() + "/Sorvane.ini",
      QStringLiteral("[Cloud]\nFolder=%1\n[Misc]\nDevVerWarning=0\nAutoUpdate=0\n").arg(cloud).toUtf8());
  const QStringList before = RegisteredItems();
  QProcess sorvane;
  sorvane.setWorkingDirectory(env.Work());
  sorvane.start(SORVANE_BIN_DIR "/Sorvane", {"/minimized", "/IgnoreBadExePath"});
  ASSERT_TRUE(sorvane.waitForStarted(10000));

  QString item;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const QString& i : RegisteredItems())
          if (!before.contains(i) && OwnerPid(i.section(u'/', 0, 0)) == sorvane.processId()) item = i;
        return !item.isEmpty();
      },
      15000))
      << "Sorvane's icon never registered";
  PanelView panel(item.section(u'/', 0, 0));
  // In the tray only: the window went there, and the splash has faded.
  ASSERT_TRUE(WaitFor([&] { return ViewableWindows(sorvane.processId()) == 0; }, 15000));

  ASSERT_TRUE(panel.Activate());
  EXPECT_TRUE(WaitFor([&] { return ViewableWindows(sorvane.processId()) == 1; }, 10000));

  ASSERT_TRUE(panel.Click("Salir"));
  EXPECT_TRUE(sorvane.waitForFinished(15000));
  EXPECT_EQ(sorvane.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(sorvane.exitCode(), 0);
  if (sorvane.state() != QProcess::NotRunning) sorvane.kill();
}

}  // namespace
