// The installation steps: what lands where, the progress they report, and how they fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include "common/datetime.h"
#include "installer/setupstrings.h"
#include "installer/steperror.h"
#include "platform/filecopy.h"
#include "platform/registry.h"
#include "setupfixture.h"
#include "support/mounts.h"

namespace {

QString Read(const QString& path) { return QString::fromUtf8(TempEnv::ReadFile(path)); }

// Desktop entries pass the reference validator.
void ExpectValidEntry(const QString& path) {
  QProcess p;
  p.start("desktop-file-validate", {path});
  ASSERT_TRUE(p.waitForFinished(30000)) << "desktop-file-validate did not run";
  EXPECT_EQ(p.exitCode(), 0) << path.toStdString() << ": " << p.readAllStandardOutput().toStdString();
  EXPECT_EQ(p.readAllStandardOutput(), "") << path.toStdString();
}

bool WaitForFile(const QString& path) {
  for (int i = 0; i < 3000 && !QFileInfo::exists(path); ++i) QThread::msleep(10);
  return QFileInfo::exists(path);
}

}  // namespace

TEST_F(SetupTest, DefaultInstallationCopiesRegistersAndMakesTheProgramGroup) {
  const TDateTime before = Now();
  DefaultInstall();
  EXPECT_EQ(Steps(), QStringList({"0:Creando carpetas", "1:Archivos de programa", "2:Archivos de licencia",
                                  "3:Programa instalador", "4:Entradas del menú de aplicaciones",
                                  "7:Configuración por defecto", "8:Registro de la instalación",
                                  "9:Proceso finalizado"}));
  EXPECT_EQ(Page(), ui()->TabSheetInstalled);
  EXPECT_EQ(window->InstallPath, Opt());

  // The files, under their sources' names, with their times and the program still executable.
  for (const char* f :
       {"Sorvane", "License.txt", "SorvaneSetup", "languages/SorvaneSetup.en.po", "languages/Sorvane.ca.po"})
    EXPECT_EQ(TempEnv::ReadFile(Opt() + "/" + f), TempEnv::ReadFile(env.Work() + "/" + f)) << f;
  EXPECT_FALSE(QFileInfo::exists(Opt() + "/languages/old"));
  EXPECT_EQ(QFileInfo(Opt() + "/Sorvane").lastModified(), QFileInfo(env.Work() + "/Sorvane").lastModified());
  EXPECT_TRUE(QFileInfo(Opt() + "/Sorvane").isExecutable());
  EXPECT_TRUE(QFileInfo(Opt() + "/sorvane.png").size() > 0);
  // pkexec may start the installed SorvaneSetup on the user's display (for its removal entry).
  const QString policy = Read(env.Path("sys/usr/share/polkit-1/actions/com.tervalon.sorvane.setup.policy"));
  EXPECT_TRUE(
      policy.contains("<annotate key=\"org.freedesktop.policykit.exec.path\">" + Opt() + "/SorvaneSetup<"));
  EXPECT_TRUE(policy.contains("exec.allow_gui\">true<"));

  // What Sorvane reads at start; no development-version warning for a released Sorvane.
  EXPECT_EQ(ReadUserString("Install Path"), Opt());
  platform::Registry user;
  ASSERT_TRUE(user.OpenKeyReadOnly(SettingsRegistryKey.toStdString()));
  EXPECT_EQ(user.GetValueNames(), std::vector<std::string>{"Install Path"});

  // The record of what was installed and how to remove it, in the machine-wide store.
  platform::Registry machine(platform::RegRoot::LocalMachine);
  ASSERT_TRUE(machine.OpenKeyReadOnly("\\SOFTWARE\\Tervalon\\Sorvane\\Installation"));
  EXPECT_EQ(machine.GetValueNames(),
            (std::vector<std::string>{"Name", "Removal Command", "Installed On", "Maker", "Support Address"}));
  EXPECT_EQ(machine.ReadString("Removal Command"), "\"" + Opt().toStdString() + "/SorvaneSetup\" /uninstall");
  EXPECT_EQ(machine.ReadString("Support Address"), SupportAddress().toStdString());
  const auto date = machine.ReadBinaryData("Installed On");
  ASSERT_EQ(date.size(), 8u);
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | date[i];
  const double when = std::bit_cast<double>(bits);
  EXPECT_GE(when, before - 1e-6);
  EXPECT_LE(when, Now() + 1e-6);

  // The program group; no desktop or autostart entry.
  // Under the launcher's utilities, found by what it is for, and named in every language of ours
  // whichever one the installation was made in.
  const QString keywords =
      "Keywords=copia de seguridad;partidas guardadas;juegos;nube;sincronizar;\n"
      "Keywords[en]=backup;saved games;games;cloud;sync;\n"
      "Keywords[ca]=còpia de seguretat;partides desades;jocs;núvol;sincronitzar;\n";
  EXPECT_EQ(Read(Menu() + "/Sorvane.desktop"),
            "[Desktop Entry]\nType=Application\nName=Sorvane\n"
            "Exec=" +
                Opt() + "/Sorvane\nTryExec=" + Opt() + "/Sorvane\nIcon=" + Opt() +
                "/sorvane.png\nTerminal=false\nCategories=Utility;\n" + keywords);
  const QString removal = Read(Menu() + "/Uninstall Sorvane.desktop");
  EXPECT_TRUE(removal.contains("\nName=Desinstalar Sorvane\nName[en]=Uninstall Sorvane\n"
                               "Name[ca]=Desinstal·la Sorvane\nExec="))
      << removal.toStdString();
  EXPECT_TRUE(removal.contains("SorvaneSetup /uninstall\n"));
  EXPECT_TRUE(removal.contains("\nCategories=Utility;\n" + keywords));
  ExpectValidEntry(Menu() + "/Sorvane.desktop");
  ExpectValidEntry(Menu() + "/Uninstall Sorvane.desktop");
  EXPECT_FALSE(QFileInfo::exists(env.Home() + "/Desktop/Sorvane.desktop"));
  EXPECT_FALSE(QFileInfo::exists(env.ConfigHome() + "/autostart/Sorvane.desktop"));

  // Finish without the start box starts nothing.
  ui()->CheckBoxStartSorvane->setChecked(false);
  ui()->ButtonFinish->click();
  EXPECT_TRUE(Shutdown::Pending());
  QThread::msleep(100);
  EXPECT_FALSE(QFileInfo::exists(env.Home() + "/sorvane-started"));
}

// The command line as the Debian package installs it, for the Steam, Lutris and Heroic lines of
// the README: sorvane on the PATH, its window, its manual page and completion; and gone again.
TEST_F(SetupTest, TheCommandLineComesWithItsLinkManualPageAndCompletionAndGoesWithTheRemoval) {
  for (const char* folder :
       {"sys/usr/local/bin", "sys/usr/local/share/man", "sys/usr/share/bash-completion/completions"})
    QDir().mkpath(env.Path(folder));
  const QString link = env.Path("sys/usr/local/bin/sorvane");
  const QString manual = env.Path("sys/usr/local/share/man/man1/sorvane.1");
  const QString completion = env.Path("sys/usr/share/bash-completion/completions/sorvane");
  DefaultInstall();
  ASSERT_EQ(Page(), ui()->TabSheetInstalled) << ui()->LabeledEditErrorMessage->text().toStdString();
  for (const char* program : {"sorvane", "sorvane-question"}) {
    EXPECT_EQ(TempEnv::ReadFile(Opt() + "/" + program), TempEnv::ReadFile(env.Work() + "/" + program));
    // Every user runs them, whatever mode they were unpacked with.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(Opt() + "/" + program).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << program;
  }
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), Opt() + "/sorvane");
  EXPECT_EQ(TempEnv::ReadFile(manual), TempEnv::ReadFile(env.Work() + "/sorvane.1"));
  EXPECT_EQ(TempEnv::ReadFile(completion), TempEnv::ReadFile(env.Work() + "/sorvane.bash-completion"));
  for (const QString& file : {manual, completion})
    EXPECT_TRUE(QFileInfo(file).permissions() & QFileDevice::ReadOther) << file.toStdString();

  window.reset();
  Shutdown::ResetForTests();
  Open({"/uninstall"});
  ui()->ButtonWelcomeNext1->click();
  ui()->ButtonUninstall->click();
  ASSERT_EQ(Page(), ui()->TabSheetUninstalled) << ui()->LabeledEditErrorMessage->text().toStdString();
  for (const QString& gone : {Opt(), link, manual, env.Path("sys/usr/local/share/man/man1"), completion})
    EXPECT_FALSE(QFileInfo::exists(gone) || QFileInfo(gone).isSymLink()) << gone.toStdString();
  for (const char* stays :
       {"sys/usr/local/bin", "sys/usr/local/share/man", "sys/usr/share/bash-completion/completions"})
    EXPECT_TRUE(QFileInfo(env.Path(stays)).isDir()) << stays;
}

// Where the system has no folder for them they are left out, and what others put there stays:
// a file of somebody else's on the PATH, and the Debian package's own files.
TEST_F(SetupTest, TheCommandLinesExtrasGoOnlyWhereTheSystemHasFoldersAndOverNobodysFiles) {
  DefaultInstall();
  ASSERT_EQ(Page(), ui()->TabSheetInstalled) << ui()->LabeledEditErrorMessage->text().toStdString();
  EXPECT_TRUE(QFileInfo(Opt() + "/sorvane").isExecutable());
  for (const char* absent : {"sys/usr/local", "sys/usr/share/bash-completion"})
    EXPECT_FALSE(QFileInfo::exists(env.Path(absent))) << absent;

  window.reset();
  Shutdown::ResetForTests();
  const QString link = env.Path("sys/usr/local/bin/sorvane");
  const QString manual = env.Path("sys/usr/local/share/man/man1/sorvane.1");
  const QString completion = env.Path("sys/usr/share/bash-completion/completions/sorvane");
  TempEnv::WriteFile(link, "#!/bin/sh\n# somebody's own\n");
  TempEnv::WriteFile(manual, "the package's page");
  TempEnv::WriteFile(completion, "the package's completion");
  TempEnv::WriteFile(env.Path("sys/var/lib/dpkg/info/sorvane.list"),
                     "/usr/local/share/man/man1/sorvane.1\n/usr/share/bash-completion/completions/sorvane\n");
  for (const QStringList& args : {QStringList{}, QStringList{"/uninstall"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    if (args.isEmpty()) {
      DefaultInstall();
      ASSERT_EQ(Page(), ui()->TabSheetInstalled) << ui()->LabeledEditErrorMessage->text().toStdString();
    } else {
      Open(args);
      ui()->ButtonWelcomeNext1->click();
      ui()->ButtonUninstall->click();
      ASSERT_EQ(Page(), ui()->TabSheetUninstalled) << ui()->LabeledEditErrorMessage->text().toStdString();
    }
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(TempEnv::ReadFile(link), "#!/bin/sh\n# somebody's own\n");
    EXPECT_EQ(TempEnv::ReadFile(manual), "the package's page");
    EXPECT_EQ(TempEnv::ReadFile(completion), "the package's completion");
    window.reset();
    Shutdown::ResetForTests();
  }
}

TEST_F(SetupTest, CustomInstallationWithEveryOptionIntoALinkedFolderRegistersItsRealPath) {
  QDir().mkpath(env.Path("disk/apps"));
  ASSERT_TRUE(QFile::link(env.Path("disk/apps"), env.Path("apps")));
  QDir().mkpath(env.Home() + "/Desktop");
  Open();
  RecordSteps();
  ui()->ButtonWelcomeNext1->click();
  ui()->CheckBoxCustomInstall->setChecked(true);
  EXPECT_TRUE(TabShown(ui()->TabSheetInstallPath));
  EXPECT_TRUE(TabShown(ui()->TabSheetOptions));
  ui()->ButtonWelcomeNext->click();
  ui()->ButtonLicenseAgree->click();
  EXPECT_EQ(Page(), ui()->TabSheetInstallPath);
  EXPECT_EQ(ui()->LabeledEditInstallPath->text(), Opt());  // the default first
  ui()->LabeledEditInstallPath->setText(env.Path("apps/Sorvane"));
  ui()->ButtonInstallPathNext->click();
  EXPECT_EQ(Page(), ui()->TabSheetOptions);
  ui()->CheckBoxDesktopIcon->setChecked(true);
  ui()->CheckBoxStartup->setChecked(true);
  ui()->ButtonOptionsBack->click();  // the typed path is kept
  EXPECT_EQ(ui()->LabeledEditInstallPath->text(), env.Path("apps/Sorvane"));
  ui()->ButtonInstallPathNext->click();
  ui()->ButtonOptionsNext->click();

  EXPECT_EQ(Bar(), QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(Page(), ui()->TabSheetInstalled);
  const QString real = env.Path("disk/apps/Sorvane");
  EXPECT_EQ(QFileInfo(real).canonicalFilePath(), real);
  EXPECT_EQ(ReadUserString("Install Path"), QFileInfo(real).canonicalFilePath());
  EXPECT_TRUE(QFileInfo::exists(real + "/Sorvane"));

  const QString desktop = env.Home() + "/Desktop/Sorvane.desktop";
  const QString autostart = env.ConfigHome() + "/autostart/Sorvane.desktop";
  EXPECT_TRUE(Read(desktop).contains("\nExec=" + window->InstallPath + "/Sorvane\n"));
  EXPECT_TRUE(Read(autostart).contains("\nExec=" + window->InstallPath + "/Sorvane /minimized\n"));
  // A desktop starts an entry on it only when it is executable; menus and autostart need not.
  EXPECT_TRUE(QFileInfo(desktop).isExecutable());
  EXPECT_FALSE(QFileInfo(autostart).isExecutable());
  EXPECT_FALSE(QFileInfo(Menu() + "/Sorvane.desktop").isExecutable());
  for (const QString& entry : {desktop, autostart}) ExpectValidEntry(entry);
}

TEST_F(SetupTest, MissingLicenceFailsAtItsStepAfterTheProgramIsInPlace) {
  QFile::remove(env.Work() + "/License.txt");
  DefaultInstall();
  EXPECT_EQ(Bar(), QList<int>({0, 1, 2}));
  EXPECT_EQ(Page(), ui()->TabSheetError);
  EXPECT_EQ(ui()->LabeledEditErrorMessage->text(), "No se ha podido leer el archivo \"License.txt\": no existe.");
  EXPECT_EQ(ui()->LabeledEditErrorStep->text(), rsLicenseFile());
  EXPECT_TRUE(TabShown(ui()->TabSheetError));
  EXPECT_FALSE(TabShown(ui()->TabSheetInstalled));
  EXPECT_TRUE(ui()->LabelError->text().startsWith("Ha habido un error durante la instalación"));
  // The earlier steps stay done; nothing later happened.
  EXPECT_TRUE(QFileInfo::exists(Opt() + "/Sorvane"));
  EXPECT_EQ(ReadUserString("Install Path"), Opt());
  EXPECT_FALSE(QFileInfo::exists(Opt() + "/SorvaneSetup"));
  EXPECT_FALSE(UninstallEntryExists());
  // No temporary copy is left beside the files.
  EXPECT_EQ(QDir(Opt()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"sorvane", "Sorvane", "sorvane-question"}));
}

TEST_F(SetupTest, MissingParentsOfACustomFolderAreMadeRootsAndOpenToAll) {
  const QString folder = env.Path("missing/deeper/Sorvane");
  Open();
  ui()->ButtonWelcomeNext1->click();
  ui()->CheckBoxCustomInstall->setChecked(true);
  ui()->ButtonWelcomeNext->click();
  ui()->ButtonLicenseAgree->click();
  ui()->LabeledEditInstallPath->setText(folder);
  ui()->ButtonInstallPathNext->click();
  const mode_t oldMask = umask(077);  // as root's shell may have it
  ui()->ButtonOptionsNext->click();
  umask(oldMask);
  ASSERT_EQ(Page(), ui()->TabSheetInstalled) << ui()->LabeledEditErrorMessage->text().toStdString();
  EXPECT_EQ(ReadUserString("Install Path"), folder);
  EXPECT_TRUE(QFileInfo::exists(folder + "/Sorvane"));
  // Everybody may run the programs there; only root may change them.
  for (const QString& made : {env.Path("missing"), env.Path("missing/deeper"), folder}) {
    struct stat st {};
    ASSERT_EQ(lstat(made.toLocal8Bit(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << made.toStdString();
    EXPECT_EQ(st.st_mode & 07777, 0755u) << made.toStdString();
  }
}

TEST_F(SetupTest, ReinstallingOverwritesKeepsOtherFilesAndTakesAnEarlierWarningAway) {
  DefaultInstall();
  ASSERT_EQ(Page(), ui()->TabSheetInstalled);
  platform::Registry user;
  user.OpenKey(SettingsRegistryKey.toStdString(), true);
  user.WriteBool("Misc - DevVerWarning", true);  // as earlier installations left it
  user.WriteString("Cloud Folder", "/srv/cloud");
  platform::Registry machine(platform::RegRoot::LocalMachine);
  machine.OpenKey("\\SOFTWARE\\Tervalon\\Sorvane\\Installation", false);
  machine.WriteString("Maker", "someone else");
  TempEnv::WriteFile(Opt() + "/extra.txt", "mine");
  TempEnv::WriteFile(Opt() + "/License.txt", "old licence");
  TempEnv::WriteFile(env.Work() + "/License.txt", "new licence");

  Shutdown::ResetForTests();
  DefaultInstall();
  EXPECT_EQ(Page(), ui()->TabSheetInstalled);
  EXPECT_EQ(window->InstallPath, Opt());  // the registered folder
  EXPECT_EQ(TempEnv::ReadFile(Opt() + "/License.txt"), "new licence");
  EXPECT_EQ(TempEnv::ReadFile(Opt() + "/extra.txt"), "mine");
  EXPECT_FALSE(user.ValueExists("Misc - DevVerWarning"));
  EXPECT_EQ(user.ReadString("Cloud Folder"), "/srv/cloud");
  EXPECT_EQ(machine.ReadString("Maker"), "Tervalon");
}

TEST_F(SetupTest, UpdateReinstallsIntoTheRegisteredFolderAndStartsSorvane) {
  const QString folder = env.Path("mine/Sorvane");
  QDir().mkpath(folder);
  RegisterInstallation(folder);

  Open({"/Update"});
  RecordSteps();
  EXPECT_EQ(Page(), ui()->TabSheetLanguages);
  EXPECT_TRUE(ui()->ScrollBox->widget() == nullptr ||
              ui()->ScrollBox->widget()->findChildren<QRadioButton*>().isEmpty());
  QElapsedTimer clock;
  clock.start();
  while (!Shutdown::Pending() && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(Bar(), QList<int>({0, 1, 2, 3, 4, 7, 8, 9}));
  EXPECT_TRUE(Shutdown::Pending());
  EXPECT_TRUE(QFileInfo::exists(folder + "/SorvaneSetup"));
  EXPECT_TRUE(QFileInfo::exists(Menu() + "/Sorvane.desktop"));
  // Sorvane was started from the installation folder, without arguments.
  ASSERT_TRUE(WaitForFile(env.Home() + "/sorvane-started"));
  EXPECT_EQ(TempEnv::ReadFile(env.Home() + "/sorvane-started"), "\n");
}

// An older release, signed or not, never replaces a newer installation: held back, updates would
// fail for good. The versions are the ones stamped into the program files.
TEST_F(SetupTest, AnOlderSorvaneNeverReplacesTheInstalledOneAndTheSameOrANewerOneDoes) {
  const QString folder = env.Path("mine/Sorvane");
  RegisterInstallation(folder);
  const auto stamped = [](const char* version) {
    return QByteArray("#!/bin/sh\n# \x01SORVANE-FILE-VERSION:") + version + QByteArray(1, '\0') + "\n";
  };
  const struct {
    const char* coming;
    bool installs;
  } rows[] = {{"0.11.2.9", false}, {"0.9.99.0", false}, {"0.11.3.0", true}, {"0.12.0.0", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.coming);
    window.reset();
    Shutdown::ResetForTests();
    TempEnv::WriteFile(folder + "/Sorvane", stamped("0.11.3.0"));
    TempEnv::WriteFile(env.Work() + "/Sorvane", stamped(row.coming));
    const TreeSnapshot before = TreeSnapshot::Of(folder);
    Open({"/update"});
    for (int i = 0; i < 300 && !Shutdown::Pending() && Page() != ui()->TabSheetError; ++i)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (row.installs) {
      EXPECT_TRUE(Shutdown::Pending()) << ui()->LabeledEditErrorMessage->text().toStdString();
      EXPECT_EQ(TempEnv::ReadFile(folder + "/Sorvane"), stamped(row.coming));
    } else {
      EXPECT_EQ(Page(), ui()->TabSheetError);
      EXPECT_EQ(ui()->LabeledEditErrorMessage->text(), rsOlderThanInstalled(row.coming, "0.11.3.0"));
      EXPECT_EQ(ui()->LabeledEditErrorStep->text(), rsStartChecks());
      EXPECT_EQ(TreeSnapshot::Of(folder).DifferenceFrom(before), QString());
      EXPECT_FALSE(QFileInfo::exists(Menu()));
    }
  }
}

// Through pkexec or sudo the per-user half goes to the user who asked, owned by that user.
TEST_F(SetupTest, UnderSudoTheUsersValuesAndEntriesBelongToTheAskingUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const unsigned nobody = 65534;
  ASSERT_EQ(chown(env.Home().toLocal8Bit(), nobody, nobody), 0);
  ASSERT_EQ(chown(env.ConfigHome().toLocal8Bit(), nobody, nobody), 0);
  QDir().mkpath(env.Home() + "/Desktop");
  ASSERT_EQ(chown((env.Home() + "/Desktop").toLocal8Bit(), nobody, nobody), 0);
  env.SetEnv("SUDO_UID", QString::number(nobody));
  env.SetEnv("SUDO_GID", QString::number(nobody));
  // The user's part is done as the user, who reaches the home through the test's folder.
  ASSERT_EQ(chmod(env.Root().toLocal8Bit(), 0755), 0);

  InstallCustomWithAllOptions();
  ASSERT_EQ(Page(), ui()->TabSheetInstalled) << ui()->LabeledEditErrorMessage->text().toStdString();

  auto owner = [](const QString& p) {
    struct stat st {};
    return lstat(p.toLocal8Bit(), &st) == 0 ? st.st_uid : 4242u;
  };
  const QString store = env.ConfigHome() + "/registry/HKEY_CURRENT_USER.reg";
  for (const QString& p :
       {store, store + ".lock", env.ConfigHome() + "/registry", env.Home() + "/Desktop/Sorvane.desktop",
        env.ConfigHome() + "/autostart", env.ConfigHome() + "/autostart/Sorvane.desktop"})
    EXPECT_EQ(owner(p), nobody) << p.toStdString();
  for (const QString& p : {Opt() + "/Sorvane", Menu() + "/Sorvane.desktop",
                           env.ConfigDir() + "/registry/HKEY_LOCAL_MACHINE.reg"})
    EXPECT_EQ(owner(p), 0u) << p.toStdString();
  EXPECT_EQ(ReadUserString("Install Path"), Opt());
}

TEST_F(SetupTest, StepErrorsAreSentencesInTheLanguageInUseNamingTheFileAndTheReason) {
  using K = platform::FileCopyError::Kind;
  const struct {
    std::function<void()> fail;
    QString spanish, english;
  } cases[] = {
      {[] { throw platform::FileCopyError(K::Open, "/src/Sorvane", ENOENT); },
       "No se ha podido leer el archivo \"/src/Sorvane\": no existe.",
       "Could not read the file \"/src/Sorvane\": it does not exist."},
      {[] { throw platform::FileCopyError(K::Create, "/opt/Sorvane/Sorvane", EROFS); },
       "No se ha podido crear el archivo \"/opt/Sorvane/Sorvane\": el sistema de archivos es de solo lectura.",
       "Could not create the file \"/opt/Sorvane/Sorvane\": the file system is read-only."},
      {[] { throw platform::FileCopyError(K::Write, "/opt/Sorvane/Sorvane", ENOSPC); },
       "No se ha podido escribir el archivo \"/opt/Sorvane/Sorvane\": no queda espacio en el disco.",
       "Could not write the file \"/opt/Sorvane/Sorvane\": the disk is full."},
      {[] { throw FolderNotCreated("/opt/a", EACCES); },
       "No se ha podido crear la carpeta \"/opt/a\": no hay permiso para hacerlo.",
       "Could not create the folder \"/opt/a\": permission denied."},
      {[] { throw platform::RegistryError("cannot lock the key store /etc/x.reg: ...", "/etc/x.reg", EROFS); },
       "No se ha podido leer o guardar la configuración en \"/etc/x.reg\": el sistema de archivos es de solo "
       "lectura.",
       "Could not read or save the settings in \"/etc/x.reg\": the file system is read-only."},
      {[] { throw FileNotDeleted("/opt/a/x", 12345); },
       "No se ha podido borrar el archivo \"/opt/a/x\": error del sistema número 12345.",
       "Could not delete the file \"/opt/a/x\": system error number 12345."},
  };
  const auto describe = [](const std::function<void()>& fail) {
    try {
      fail();
    } catch (const std::exception& e) {
      return DescribeStepError(e);
    }
    return QString();
  };
  for (const auto& c : cases) EXPECT_EQ(describe(c.fail), c.spanish);
  SetDefaultLang("en");
  for (const auto& c : cases) EXPECT_EQ(describe(c.fail), c.english);
}
