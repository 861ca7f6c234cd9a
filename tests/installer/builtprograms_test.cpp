// The built programs themselves: SorvaneSetup installs from a folder holding them, the installed
// Sorvane starts from there and gets past its installation-folder check, and the removal takes
// everything away again. The self-contained SorvaneSetup that an update downloads installs the
// files it carries, and only those.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <cerrno>

#include "buildsettings.h"
#include "installer/setuppayload.h"
#include "platform/executable.h"
#include "setupfixture.h"

namespace {

// The processes running the program file at path.
QList<pid_t> ProcessesOf(const QString& path) {
  QList<pid_t> found;
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const pid_t id = pid.toInt(&number);
    if (number && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == path) found << id;
  }
  return found;
}

template <typename Condition>
bool WaitFor(Condition done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    QThread::msleep(20);
  }
  return done();
}

// The Sorvane that SorvaneSetup starts inherits its output. Pipes would be closed once SorvaneSetup
// has ended, and the first warning Sorvane wrote after that would kill it (SIGPIPE).
void WithoutPipes(QProcess& process) {
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
}

void KillAll(const QString& path) {
  for (pid_t pid : ProcessesOf(path)) kill(pid, SIGKILL);
  WaitFor([&] { return ProcessesOf(path).isEmpty(); });
}

}  // namespace

TEST_F(SetupTest, TheBuiltSetupInstallsSorvaneWhichStartsFromThereAndTheRemovalLeavesNothing) {
  // The folder an update package unpacks: the built programs, the licence and the catalogues.
  QDir(env.Work()).removeRecursively();
  QDir().mkpath(env.Work() + "/languages");
  const QString bin = QStringLiteral(SORVANE_BIN_DIR);
  for (const char* f : {"Sorvane", "SorvaneSetup", "License.txt", "sorvane", "sorvane-question", "sorvane.1",
                        "sorvane.bash-completion"})
    ASSERT_TRUE(QFile::copy(bin + "/" + f, env.Work() + "/" + f));
  for (const QString& po : QDir(bin + "/languages").entryList({"*.po"}))
    ASSERT_TRUE(QFile::copy(bin + "/languages/" + po, env.Work() + "/languages/" + po));
  QDir().mkpath(env.Home() + "/Desktop");
  const QStringList before = Tree();

  // An update into the registered folder runs by itself and ends by starting the installed Sorvane.
  const QString folder = env.Path("prefix/Sorvane");
  QDir().mkpath(env.Path("prefix"));
  RegisterInstallation(folder);
  QProcess setup;
  setup.setWorkingDirectory(env.Home());  // as pkexec starts it: elsewhere than its own folder
  WithoutPipes(setup);
  setup.start(env.Work() + "/SorvaneSetup", {"/update"});
  ASSERT_TRUE(setup.waitForFinished(60000)) << "SorvaneSetup did not end";
  EXPECT_EQ(setup.exitCode(), 0);
  EXPECT_TRUE(WaitFor([&] { return !ProcessesOf(folder + "/Sorvane").isEmpty(); }))
      << "Sorvane was not started";
  KillAll(folder + "/Sorvane");  // it waits at its development-version warning
  EXPECT_EQ(platform::GetFileVersionString((folder + "/Sorvane").toStdString()), SORVANE_VERSION);

  // Started by its menu entry's command, Sorvane reads its game list: it got past the check that
  // it runs from the registered folder. The list is a fifo, so the read is seen as it happens.
  {
    platform::Registry reg;
    reg.OpenKey(SettingsRegistryKey.toStdString(), false);
    reg.WriteBool("Misc - DevVerWarning", false);
    reg.WriteBool("Update - AutoEnabled", false);
    reg.WriteString("Cloud Folder", env.Path("cloud").toStdString());
  }
  QDir().mkpath(env.Path("cloud"));
  QDir().mkpath(env.ConfigHome() + "/Sorvane");
  const QString list = env.ConfigHome() + "/Sorvane/SorvaneList.ini";
  ASSERT_EQ(mkfifo(list.toLocal8Bit(), 0600), 0);
  const QString entry = QString::fromUtf8(TempEnv::ReadFile(Menu() + "/Sorvane.desktop"));
  const QString exec = entry.section("\nExec=", 1).section('\n', 0, 0);
  ASSERT_EQ(exec, folder + "/Sorvane");
  QProcess sorvane;
  sorvane.start(exec, {});
  const bool readList = WaitFor([&] {
    const int fd = open(list.toLocal8Bit(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    return fd >= 0;
  });
  EXPECT_TRUE(readList) << "Sorvane stopped before reading its game list";
  EXPECT_FALSE(ProcessesOf(exec).isEmpty()) << "Sorvane ended";
  sorvane.kill();
  sorvane.waitForFinished();

  // The removal with the data box: nothing of Sorvane is left.
  Open({"/uninstall"});
  ui()->ButtonWelcomeNext1->click();
  ui()->CheckBoxDeleteDataFiles->setChecked(true);
  ui()->ButtonUninstall->click();
  ASSERT_EQ(Page(), ui()->TabSheetUninstalled) << ui()->LabeledEditErrorMessage->text().toStdString();
  QDir(env.Path("cloud")).removeRecursively();
  QDir(env.Path("tmp")).removeRecursively();  // Qt's runtime folder of the processes started
  QDir().mkpath(env.Path("tmp"));
  QFile::remove(env.Path("run/Sorvane.lock"));  // the lock of the copies started
  QStringList after = Tree();
  after.removeAll("/prefix");
  EXPECT_EQ(after, before);
}

namespace {

const QString kBundle = QStringLiteral(SORVANE_DIST_DIR "/SorvaneSetup");
// The programs that the bundle carries, stripped of their symbols.
const QString kStripped = QStringLiteral(SORVANE_DIST_DIR "/stripped");

// The sections of an ELF file that only a debugger or a symbol lookup reads.
QStringList DebugSections(const QString& path) {
  QProcess readelf;
  readelf.start("readelf", {"-S", "-W", path});
  if (!readelf.waitForFinished(30000) || readelf.exitCode() != 0) return {"readelf failed on " + path};
  QStringList found;
  static const QRegularExpression name(R"(\]\s+(\.(?:debug|zdebug|symtab|strtab)\S*))");
  for (const QString& line : QString::fromUtf8(readelf.readAllStandardOutput()).split('\n')) {
    const auto m = name.match(line);
    if (m.hasMatch()) found << m.captured(1);
  }
  return found;
}

// The private folders that self-contained installers unpacked into below folder.
QStringList UnpackFolders(const QString& folder) {
  return QDir(folder).entryList({SetupProgramName + "-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// Every file of the installation that SorvaneSetup copies, with a digest of its bytes.
QMap<QString, QString> CopiedFiles(const QString& folder) {
  const auto digest = [&folder](const QString& name) {
    const QString path = folder + "/" + name;
    if (!QFile::exists(path)) return QStringLiteral("missing");
    return QString::fromLatin1(
        QCryptographicHash::hash(TempEnv::ReadFile(path), QCryptographicHash::Sha256).toHex());
  };
  QMap<QString, QString> files;
  for (const char* f : {"Sorvane", "SorvaneSetup", "License.txt", "sorvane", "sorvane-question"})
    files[f] = digest(f);
  for (const QString& name : QDir(folder + "/languages").entryList(QDir::Files | QDir::Hidden))
    files["languages/" + name] = digest("languages/" + name);
  return files;
}

}  // namespace

TEST_F(SetupTest, TheSelfContainedSetupAloneInstallsWhatItCarriesAndIgnoresFilesPlantedBesideIt) {
  const QString folder = env.Path("prefix/Sorvane");
  QDir().mkpath(env.Path("prefix"));
  RegisterInstallation(folder);
  QMap<QString, QString> built = CopiedFiles(QStringLiteral(SORVANE_BIN_DIR));
  ASSERT_TRUE(built.contains("languages/SorvaneSetup.en.po"));
  // The programs as users get them: stripped, as the Debian package's are.
  const QMap<QString, QString> stripped = CopiedFiles(kStripped);
  for (const char* program : {"Sorvane", "SorvaneSetup", "sorvane", "sorvane-question"}) {
    ASSERT_NE(stripped[program], "missing");
    built[program] = stripped[program];
  }

  // An update as Sorvane starts it: the downloaded file in a temporary folder, "/update".
  const auto update = [&](const QString& download) {
    QDir().mkpath(download);
    QFile::remove(download + "/SorvaneSetup");
    ASSERT_TRUE(QFile::copy(kBundle, download + "/SorvaneSetup"));
    QProcess setup;
    setup.setWorkingDirectory(env.Home());
    WithoutPipes(setup);
    setup.start(download + "/SorvaneSetup", {"/update"});
    ASSERT_TRUE(setup.waitForFinished(60000)) << "SorvaneSetup did not end";
    EXPECT_EQ(setup.exitCode(), 0);
    EXPECT_TRUE(WaitFor([&] { return !ProcessesOf(folder + "/Sorvane").isEmpty(); }))
        << "Sorvane was not started from " << download.toStdString();
    KillAll(folder + "/Sorvane");
    EXPECT_EQ(CopiedFiles(folder), built);
    for (const char* program : {"Sorvane", "SorvaneSetup", "sorvane", "sorvane-question"})
      EXPECT_EQ(DebugSections(folder + "/" + program), QStringList()) << program;
    EXPECT_EQ(platform::GetFileVersionString((folder + "/Sorvane").toStdString()), SORVANE_VERSION);
    EXPECT_EQ(UnpackFolders(env.Path("tmp")), QStringList()) << "the unpacked files were left behind";
  };

  // Alone in an empty folder, it has everything it installs with it.
  update(env.Path("download"));

  // In a folder that others can write to, whatever lies beside it is not installed.
  const QString shared = env.Path("shared");
  TempEnv::WriteFile(shared + "/Sorvane", "#!/bin/sh\ntouch \"$HOME/planted-ran\"\n");
  QFile(shared + "/Sorvane")
      .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  TempEnv::WriteFile(shared + "/License.txt", "planted licence");
  TempEnv::WriteFile(shared + "/languages/SorvaneSetup.en.po", "planted catalogue");
  TempEnv::WriteFile(shared + "/languages/Planted.en.po", "planted catalogue");
  update(shared);
  EXPECT_FALSE(QFile::exists(env.Home() + "/planted-ran"));
}

TEST_F(SetupTest, ADamagedOrIncompleteSelfContainedSetupInstallsNothingAndShowsWhy) {
  const QByteArray whole = TempEnv::ReadFile(kBundle);
  const auto image = platform::ExecutableImageSize(kBundle.toStdString());
  ASSERT_TRUE(image);
  ASSERT_GT(whole.size(), qsizetype(*image));
  QByteArray flipped = whole;
  const qsizetype middle = qsizetype(*image) + (whole.size() - qsizetype(*image)) / 2;
  flipped[middle] = char(flipped[middle] ^ 0x55);
  // One that carries no Sorvane, as a maker who forgot it would make.
  const QString bin = QStringLiteral(SORVANE_BIN_DIR);
  QProcess bundler;
  bundler.start(bin + "/sorvane-bundle",
                {env.Path("incomplete"), bin + "/SorvaneSetup", bin + "/License.txt", bin + "/languages"});
  ASSERT_TRUE(bundler.waitForFinished(60000));
  ASSERT_EQ(bundler.exitCode(), 0) << bundler.readAllStandardError().toStdString();

  const struct {
    const char* what;
    QByteArray bytes;
    QString says;
  } cases[] = {
      {"cut short", whole.left(whole.size() - 4096), env.Path("dl/SorvaneSetup")},
      {"its trailer cut short", whole.left(whole.size() - 10), env.Path("dl/SorvaneSetup")},
      {"a damaged byte", flipped, QString()},
      {"no Sorvane", TempEnv::ReadFile(env.Path("incomplete")), "\"Sorvane\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = env.Path("dl/SorvaneSetup");
    TempEnv::WriteFile(file, c.bytes);
    const SetupPayload payload(file, file);
    EXPECT_TRUE(payload.Found());
    EXPECT_EQ(payload.Folder(), QString());
    EXPECT_TRUE(payload.Error().startsWith("El paquete de instalación está dañado o incompleto: "))
        << payload.Error().toStdString();
    EXPECT_TRUE(payload.Error().contains(c.says)) << payload.Error().toStdString();
    EXPECT_EQ(UnpackFolders(env.Path("tmp")), QStringList());

    Open({"/update"}, payload.Error());
    EXPECT_EQ(Page(), ui()->TabSheetError);
    EXPECT_EQ(ui()->LabeledEditErrorMessage->text(), payload.Error());
    EXPECT_EQ(ui()->LabeledEditErrorStep->text(), "Comprobaciones iniciales");
    EXPECT_FALSE(window->timer()->isActive()) << "the update would start";
    EXPECT_FALSE(QFileInfo::exists(Opt()));
  }
}

TEST_F(SetupTest, TheFilesASelfContainedSetupCarriesLieInAPrivateFolderThatGoesWithIt) {
  QString unpacked;
  {
    const SetupPayload payload(kBundle, kBundle);
    ASSERT_TRUE(payload.Found());
    EXPECT_EQ(payload.Error(), QString());
    unpacked = payload.Folder();
    QMap<QString, QString> expected = CopiedFiles(QStringLiteral(SORVANE_BIN_DIR));
    for (const char* program : {"Sorvane", "SorvaneSetup", "sorvane", "sorvane-question"})
      expected[program] = CopiedFiles(kStripped)[program];
    EXPECT_EQ(CopiedFiles(unpacked), expected);
    const QStringList folders = UnpackFolders(env.Path("tmp"));
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(unpacked.startsWith(env.Path("tmp/") + folders.first() + "/"));
    EXPECT_EQ(QFileInfo(env.Path("tmp/") + folders.first()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
  }
  EXPECT_FALSE(QFileInfo::exists(unpacked));
  EXPECT_EQ(UnpackFolders(env.Path("tmp")), QStringList());

  // A plain SorvaneSetup carries nothing and unpacks nothing.
  const SetupPayload plain(QStringLiteral(SORVANE_BIN_DIR "/SorvaneSetup"), QString());
  EXPECT_FALSE(plain.Found());
  EXPECT_EQ(plain.Folder(), QString());
  EXPECT_EQ(plain.Error(), QString());
  EXPECT_EQ(UnpackFolders(env.Path("tmp")), QStringList());
}
