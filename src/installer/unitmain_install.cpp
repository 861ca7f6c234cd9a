// The installation and update steps of the wizard's progress page.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <bit>
#include <cerrno>
#include <cstring>
#include <thread>

#include "common/constants.h"
#include "common/datetime.h"
#include "common/i18n.h"
#include "installer/commandlinefiles.h"
#include "installer/devversionwarning.h"
#include "installer/setuppaths.h"
#include "installer/setupseams.h"
#include "installer/setupstrings.h"
#include "installer/steperror.h"
#include "installer/unitmain.h"
#include "installer/userstep.h"
#include "platform/elevation.h"
#include "platform/filecopy.h"
#include "platform/packageowner.h"
#include "platform/registry.h"
#include "platform/rootfolder.h"
#include "platform/shortcut.h"
#include "platform/specialfolders.h"
#include "ui_unitmain.h"

using namespace setuppaths;

// Resources of a static library are registered by hand, at global scope.
static void RegisterResources() { Q_INIT_RESOURCE(setup); }

namespace {

std::string S(const QString& s) { return s.toStdString(); }

QString InstallStepLabel(int step) {
  switch (step) {
    case 0:
      return rsCreatingFolder();
    case 1:
      return rsProgramFile();
    case 2:
      return rsLicenseFile();
    case 3:
      return rsSetupFile();
    case 4:
      return rsProgramGroup();
    case 5:
      return rsDesktopIcon();
    case 6:
      return rsStartupIcon();
    case 7:
      return rsDefaultConfig();
    case 8:
      return rsUninstallation();
    case 9:
      return rsFinished();
  }
  return QString();
}

QString UninstallStepLabel(int step) {
  switch (step) {
    case 0:
      return rsProgramFile();
    case 1:
      return rsLicenseFile();
    case 2:
      return rsSetupFile();
    case 3:
    case 4:
    case 5:
      return rsProgramGroup() + QStringLiteral(" %1").arg(step - 2);
    case 6:
      return rsDesktopIcon();
    case 7:
      return rsStartupIcon();
    case 8:
    case 9:
    case 10:
      return rsDataFiles() + QStringLiteral(" %1").arg(step - 7);
    case 11:
      return rsUninstallation();
    case 12:
      return rsFinished();
  }
  return QString();
}

void Copy(const QString& source, const QString& destination) {
  platform::CopyFile(S(source), S(destination), /*PreserveTime=*/true);
}

// Qt's SQLite driver is a system package (Debian's libqt6sql6-sqlite), so instead of copying a
// library beside the program the step makes sure the driver is there.
void RequireSqliteDriver() {
  if (QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) return;
  const QString driver = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/sqldrivers/libqsqlite.so";
  throw StepError(rsSqliteDriverMissing(driver));
}

// Writes data to path atomically, readable by everybody.
void WriteResource(const QByteArray& data, const QString& path) {
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) throw FileNotCreated(path, errno);
  // The mode is set on the open temporary file, before it takes the name.
  if (out.write(data) != data.size() || !out.flush() ||
      !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                          QFileDevice::ReadOther) ||
      !out.commit())
    throw FileNotWritten(path, errno);
}

QByteArray Resource(const QString& name) {
  static const bool registered = (RegisterResources(), true);
  Q_UNUSED(registered);
  QFile file(QStringLiteral(":/setup/") + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The menu entries are read in whatever language the user's session has, not the one chosen
// here: they carry every language of ours, the source one as the plain key.
const char* const kUninstallName = QT_TRANSLATE_NOOP("unitmain", "Desinstalar Sorvane");
const char* const kMenuKeywords =
    QT_TRANSLATE_NOOP("unitmain", "copia de seguridad;partidas guardadas;juegos;nube;sincronizar;");

platform::ShortcutTexts MenuTexts(const char* name) {
  platform::ShortcutTexts texts;
  texts.Categories = "Utility;";
  if (name) texts.Name = name;
  texts.Keywords = kMenuKeywords;
  for (const char* language : {"en", "ca"}) {
    if (name) texts.Names.emplace_back(language, S(TranslatedInto(language, "unitmain", name)));
    texts.LocalizedKeywords.emplace_back(language, S(TranslatedInto(language, "unitmain", kMenuKeywords)));
  }
  return texts;
}

std::vector<std::uint8_t> DateTimeBytes(TDateTime value) {
  const auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(value));
  std::vector<std::uint8_t> bytes(8);
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));  // little-endian
  return bytes;
}

}  // namespace

QString TFormMain::GetInstalledPath() {
  // The machine's record, which only root writes: the installation is the machine's, and a
  // folder taken from the user's own settings would let the user choose where root installs.
  try {
    platform::Registry reg(platform::RegRoot::LocalMachine);
    if (reg.OpenKeyReadOnly(S(SettingsRegistryKey)) &&
        reg.GetDataType(S(InstallPathValue())) != platform::RegDataType::None)
      return QString::fromStdString(reg.ReadString(S(InstallPathValue())));
  } catch (const std::exception&) {
    // An unreadable store or a value of another type: nothing is registered that we can use.
  }
  return QString();
}

QString TFormMain::GetDefaultInstallPath() {
  const QString installed = GetInstalledPath();
  if (!installed.isEmpty()) return installed;
  return QString::fromStdString(platform::GetSpecialFolder(platform::SpecialFolder::ProgramFiles)) + "/" +
         ProgramName;
}

void TFormMain::SetInstallPath() {
  platform::Registry machine(platform::RegRoot::LocalMachine);
  if (!machine.OpenKey(S(SettingsRegistryKey), true)) return;
  try {
    machine.WriteString(S(InstallPathValue()), S(InstallPath));
  } catch (const platform::RegistryError&) {
    throw ValueNotWritten(InstallPathValue());
  }
  // Sorvane compares its own folder with the value in the user's settings.
  const std::string folder = S(InstallPath);
  RunStepAsUser(AskingUserOrNull(), [&] {
    platform::Registry reg(platform::RegRoot::CurrentUser);
    if (!reg.OpenKey(S(SettingsRegistryKey), true)) return;
    try {
      reg.WriteString(S(InstallPathValue()), folder);
    } catch (const platform::RegistryError&) {
      throw ValueNotWritten(InstallPathValue());
    }
  });
}

void TFormMain::CreateDefaultConfig() {
  // A released Sorvane shows no development-version warning: nothing is switched on, and the
  // value that earlier installations switched on at every installation goes.
  RunStepAsUser(AskingUserOrNull(), [] { RemoveDevVersionWarning(); });
}

void TFormMain::CreateWindowsUninstall() {
  platform::Registry reg(platform::RegRoot::LocalMachine);
  reg.OpenKey(S(UninstallKey()), true);
  using V = platform::RegValue;
  const std::string help = S(SupportAddress());
  // The installation's record: the program, the command that removes it, when and by whom.
  const V values[] = {
      V::String("Name", S(ProgramName)),
      V::String("Removal Command", "\"" + S(SetupFile(InstallPath)) + "\" /uninstall"),
      V::Binary("Installed On", DateTimeBytes(Now())),
      V::String("Maker", S(MakerName)),
      V::String("Support Address", help),
  };
  for (const V& v : values) {
    try {
      reg.WriteValues({v});
    } catch (const platform::RegistryError&) {
      throw ValueNotWritten(QString::fromStdString(v.name));
    }
  }
}

void TFormMain::Progress(int Step) {
  const bool removal = InstallMode == imUninstall;
  const QString label = removal ? UninstallStepLabel(Step) : InstallStepLabel(Step);
  if (!label.isNull()) ui->LabelProgress->setText(label);
  ui->ProgressBar->setMaximum(removal ? 12 : 9);
  ui->ProgressBar->setValue(Step);
  repaint();
  std::this_thread::sleep_for(SetupSeams::StepPause);
}

const platform::UserAccount* TFormMain::AskingUserOrNull() const {
  return askingUser_ ? &*askingUser_ : nullptr;
}

void TFormMain::StartInstall() {
  if (StopIfPackaged(InstallPath)) return;  // a folder chosen on the wizard's pages
  // Root puts programs there that root runs later (the removal): nobody else may change it.
  if (StopIfOthersCanChange(InstallPath)) return;
  if (StopIfOlder(InstallPath)) return;
  bool InstallFailed = false;
  ChangeTab(ui->TabSheetProgress);
  try {
    Progress(0);
    if (!InstallPath.trimmed().isEmpty()) {
      InstallPath = CanonicalFolder(InstallPath);
      // The folders that are missing are made the way root's own must be; somebody else may
      // also have made one first, in a folder where anybody can (/tmp).
      const platform::RootFolderFailure failed = platform::MakeRootFolders(S(InstallPath));
      const QString where = QString::fromStdString(failed.Folder);
      if (failed.OthersCanChange) throw StepError(rsUnsafeInstallFolder(where));
      if (!failed.Folder.empty()) throw FolderNotCreated(where, failed.Error);
    }

    Progress(1);
    // An empty path would put the files at the root of the file system.
    if (InstallPath.trimmed().isEmpty()) throw StepError(rsNoInstallFolder());
    Copy(ProgramName, ProgramFile(InstallPath));
    SetInstallPath();
    InstallCommandLine(InstallPath);

    Progress(2);
    Copy(QStringLiteral("License.txt"), LicenseFile(InstallPath));

    Progress(3);
    Copy(SetupProgramName, SetupFile(InstallPath));
    RequireSqliteDriver();
    if (!QDir().mkpath(LanguagesFolder(InstallPath))) throw FolderNotCreated(LanguagesFolder(InstallPath), errno);
    platform::CopyFiles("languages", "*.*", S(LanguagesFolder(InstallPath)), true, true);
    // Linux has no icon inside a program file, so the icon the shortcuts show lies beside it.
    WriteResource(Resource(QStringLiteral("sorvane.png")), IconFile(InstallPath));
    // pkexec gives a program the user's display only when a polkit action for its path says so;
    // without polkit there is nothing to write.
    // A system package's own action (for its /opt/Sorvane) is the package's to write.
    if (QFileInfo(ElevationPolicy()).absoluteDir().exists() && platform::OwningPackage(S(ElevationPolicy())).empty())
      WriteResource(Resource(QStringLiteral("setup.policy.in"))
                        .replace("@SETUP_PATH@", SetupFile(InstallPath).toHtmlEscaped().toUtf8()),
                    ElevationPolicy());

    const std::string icon = S(IconFile(InstallPath));
    if (ui->CheckBoxProgramGroup->isChecked()) {
      Progress(4);
      QDir().mkpath(ProgramGroupFolder());
      platform::CreateShortcut(S(ProgramFile(InstallPath)), S(ProgramShortcut()), S(ProgramName), "", icon,
                               MenuTexts(nullptr));
      // The removal needs administrator rights: the entry asks for them the way the desktop does.
      const std::string elevator = platform::DefaultElevationMethod().Elevator;
      const std::string setup = S(SetupFile(InstallPath));
      const platform::ShortcutTexts removal = MenuTexts(kUninstallName);
      if (elevator.empty())
        platform::CreateShortcut(setup, S(UninstallShortcut()), "", "/uninstall", icon, removal);
      else
        platform::CreateShortcut(elevator, S(UninstallShortcut()), "", "\"" + setup + "\" /uninstall", icon,
                                 removal);
    }
    const std::string program = S(ProgramFile(InstallPath));
    if (ui->CheckBoxDesktopIcon->isChecked()) {
      Progress(5);
      RunStepAsUser(AskingUserOrNull(), [&] {
        platform::CreateShortcut(program, S(DesktopShortcut()), S(ProgramName), "", icon);
      });
    }
    if (ui->CheckBoxStartup->isChecked()) {
      Progress(6);
      RunStepAsUser(AskingUserOrNull(), [&] {
        QDir().mkpath(
            QString::fromStdString(platform::GetSpecialFolder(platform::SpecialFolder::StartupPrograms)));
        platform::CreateShortcut(program, S(StartupShortcut()), S(ProgramName), "/minimized", icon);
      });
    }

    Progress(7);
    CreateDefaultConfig();

    Progress(8);
    CreateWindowsUninstall();

    Progress(9);
  } catch (const std::exception& e) {
    DoShowError(DescribeStepError(e));
    InstallFailed = true;
  } catch (...) {
    DoShowError(rsUnexpectedError(QStringLiteral("?")));
    InstallFailed = true;
  }
  if (InstallFailed) return;
  if (InstallMode == imInstall)
    DoShowFinish();
  else
    ButtonFinishClick();
}

void TFormMain::ButtonFinishClick() {
  if (ui->CheckBoxStartSorvane->isChecked())
    platform::StartProgram(S(ProgramFile(InstallPath)), {}, askingUser_ ? &*askingUser_ : nullptr);
  DoShutdown();
}
