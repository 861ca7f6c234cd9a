#include "app/unitconfig.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QStyle>

#include "app/autostartsetting.h"
#include "app/pictures.h"
#include "app/typedfolder.h"
#include "common/constants.h"
#include "common/i18n.h"
#include "common/languagecode.h"
#include "common/tools.h"
#include "engine/configstore.h"
#include "platform/autostart.h"
#include "ui_unitconfig.h"
#include "widgets/folderchooser.h"
#include "widgets/languagelist.h"
#include "widgets/mnemonic.h"
#include "widgets/modal.h"
#include "widgets/pagescrollarea.h"
#include "widgets/readablecolor.h"
#include "widgets/standardicon.h"
#include "widgets/tag.h"
#include "widgets/windowsize.h"

namespace {
const QSize kDesignedSize(512, 640);

// Each language in its own words, as a speaker looks for it; the table's names stay as they are
// for the installer.
QString OwnLanguageName(const TLanguages& l) {
  if (l.Code.isEmpty()) return rsLanguageOfTheSystem();
  if (l.Code == QLatin1String("es")) return QStringLiteral("Español");
  if (l.Code == QLatin1String("en")) return QStringLiteral("English");
  if (l.Code == QLatin1String("ca")) return QStringLiteral("Català");
  return l.Language;
}

// The system's language named in itself ("Català"); its identifier when Qt knows no name for it.
QString SystemLanguageName() {
  const QString id = UserLanguageShortId();
  const QLocale locale(id);
  // "C" and "POSIX" name no language: the program then speaks its own, Spanish.
  if (id.isEmpty() || locale.language() == QLocale::C)
    return QCoreApplication::translate("unitconfig", "sin indicar");
  QString name = locale.nativeLanguageName();
  if (name.isEmpty()) return id;
  name[0] = name[0].toUpper();
  return name;
}
}  // namespace

QString rsIntervalRange() { return QCoreApplication::translate("unitconfig", "(de %1 a %2 s)"); }
QString rsIntervalOutOfRange() {
  return QCoreApplication::translate("unitconfig",
                                     "El intervalo entre escaneos debe estar entre %1 y %2 segundos.");
}
QString rsLanguageOfTheSystem() { return QCoreApplication::translate("unitconfig", "Según el sistema"); }

TFormConfig::TFormConfig(RConfig& config, QWidget* parent)
    : QDialog(parent), Config(config), ui(std::make_unique<Ui::TFormConfig>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Red in every state, readable on the theme: the notice sits in a group that is disabled
  // exactly when it is shown.
  PaintText(ui->LabelAutoUpdatesDisabled, WarningColor(palette()));
  PaintText(ui->Label4, WarningColor(palette()));
  ui->BitBtnGoogleDrive->setIcon(PictureIcon2x(PicturePresetDrive));
  ui->BitBtnDropBox->setIcon(PictureIcon2x(PicturePresetBox));
  ui->BitBtnMega->setIcon(PictureIcon2x(PicturePresetLockedFolder));
  SetStandardIcon(ui->BitBtnCloudFolderBrowse, QStyle::SP_DirOpenIcon);
  SetStandardIcon(ui->BitBtnOk, QStyle::SP_DialogOkButton);
  SetStandardIcon(ui->BitBtnCancel, QStyle::SP_DialogCancelButton);

  connect(ui->BitBtnCloudFolderBrowse, &QPushButton::clicked, this,
          &TFormConfig::BitBtnCloudFolderBrowseClick);
  connect(ui->BitBtnGoogleDrive, &QPushButton::clicked, this, &TFormConfig::BitBtnGoogleDriveClick);
  connect(ui->BitBtnDropBox, &QPushButton::clicked, this, &TFormConfig::BitBtnDropBoxClick);
  connect(ui->BitBtnMega, &QPushButton::clicked, this, &TFormConfig::BitBtnMegaClick);
  connect(ui->LabeledEditCloudFolder, &QLineEdit::textChanged, this,
          &TFormConfig::LabeledEditCloudFolderChange);
  connect(ui->LabeledEditUpdateURL, &QLineEdit::textChanged, this, &TFormConfig::LabeledEditUpdateURLChange);
  connect(ui->LabeledEditGameTemplatesUpdateURL, &QLineEdit::textChanged, this,
          &TFormConfig::LabeledEditGameTemplatesUpdateURLChange);
  connect(ui->CheckBoxAutoUpdate, &QCheckBox::toggled, this, &TFormConfig::CheckBoxAutoUpdateChange);
  connect(ui->CheckBoxAutoUpdateGameList, &QCheckBox::toggled, this,
          &TFormConfig::CheckBoxAutoUpdateGameListChange);
  connect(ui->SpinEditCloudFolderSweepInterval, &QSpinBox::valueChanged, this,
          &TFormConfig::SpinEditCloudFolderSweepIntervalChange);
  connect(ui->SpinEditCloudFolderSweepInterval, &QSpinBox::valueChanged, this, &TFormConfig::ShowIntervalRange);
  connect(ui->SpinEditBackupsToKeep, &QSpinBox::valueChanged, this,
          &TFormConfig::SpinEditBackupsToKeepChange);
  connect(ui->CheckBoxNotifySuccess, &QCheckBox::toggled, this, [this] { Modified = true; });
  connect(ui->BitBtnOk, &QPushButton::clicked, this, &TFormConfig::BitBtnOkClick);
  connect(ui->BitBtnCancel, &QPushButton::clicked, this, &TFormConfig::BitBtnCancelClick);

  Retranslate();
  FormCreate();
  FixSizeAtLeast(this, kDesignedSize);
}

TFormConfig::~TFormConfig() = default;

void TFormConfig::SetFolderChooser(FolderChooser chooser) { SetFolderChooserForTesting(std::move(chooser)); }

void TFormConfig::ShowLanguagesPage() { ui->PageControl->setCurrentWidget(ui->TabSheetLanguages); }

// Fills the dialog from the settings record.
void TFormConfig::FormCreate() {
  ui->PageControl->setCurrentWidget(ui->TabSheetCloudFolder);
  ui->LabeledEditCloudFolder->setText(Config.CloudFolder);
  ui->CheckBoxAutoUpdate->setChecked(Config.AutoUpdate);
  ui->CheckBoxAutoUpdateGameList->setChecked(Config.AutoUpdateList);
  ui->LabeledEditUpdateURL->setText(Config.UpdateURL);
  ui->LabeledEditGameTemplatesUpdateURL->setText(Config.UpdateTemplatesURL);
  // A stored value outside the range is shown as the sweep uses it; that alone is not a change.
  ui->SpinEditCloudFolderSweepInterval->setValue(
      std::clamp(Config.CloudFolderSweepInterval, MinCloudFolderSweepInterval, MaxCloudFolderSweepInterval));
  // A new user (no cloud folder yet) is offered a limit; existing settings keep what they hold.
  ui->SpinEditBackupsToKeep->setValue(
      Config.CloudFolder.isEmpty() && Config.BackupsToKeep == DefaultBackupsToKeep ? OfferedBackupsToKeep
                                                                                   : Config.BackupsToKeep);
  ui->CheckBoxNotifySuccess->setChecked(Config.NotifySuccess);
  // The log-in entry is the setting itself, also when the desktop's own settings changed it.
  ui->CheckBoxAutostart->setChecked(AutostartEnabled());
  ui->GroupBoxAutoUpdates->setEnabled(Config.AutoUpdateEnabled);
  ui->LabelAutoUpdatesDisabled->setVisible(!Config.AutoUpdateEnabled);
  // Filling the fields went through their change events.
  Modified = false;
  // One radio button per language; the scroll box's Tag is -1 until a language is clicked, then
  // that language's index, which BitBtnOkClick stores.
  ListLanguages(ui->ScrollBox, OwnLanguageName);
}

QString rsPresetServiceMissing() {
  return QCoreApplication::translate(
      "unitconfig",
      "No se encuentra la carpeta del servicio de sincronización:\n%1\nInstala y configura su programa, o "
      "elige otra carpeta.");
}
QString rsPresetFolderCreated() {
  return QCoreApplication::translate("unitconfig", "Se ha creado la carpeta de Sorvane:\n%1");
}

void TFormConfig::ApplyPreset(const QString& folderTemplate) {
  // Sorvane's folder inside the sync client's is made here, since the folder dialog cannot pick
  // a folder that does not exist. Without the client's own folder nothing is made: a folder of
  // that name would only look synchronised.
  const QString folder = ExpandEnvStr(folderTemplate);
  if (!QFileInfo(folder).isDir()) {
    const QString service = QFileInfo(folder).absolutePath();
    if (!QFileInfo(service).isDir()) {
      ShowMessageBox(this, QMessageBox::Warning, ProgramName, rsPresetServiceMissing().arg(service), {rsOK()},
                     0);
      return;
    }
    if (!QDir().mkpath(folder)) {
      ShowMessageBox(this, QMessageBox::Warning, ProgramName, rsFolderNotCreated().arg(folder), {rsOK()}, 0);
      return;
    }
    ShowMessageBox(this, QMessageBox::Information, ProgramName, rsPresetFolderCreated().arg(folder), {rsOK()},
                   0);
  }
  ui->LabeledEditCloudFolder->setText(folder);
}

void TFormConfig::BitBtnGoogleDriveClick() { ApplyPreset(GoogleDriveFolderTemplate); }
void TFormConfig::BitBtnDropBoxClick() { ApplyPreset(DropBoxFolderTemplate); }
void TFormConfig::BitBtnMegaClick() { ApplyPreset(MegaFolderTemplate); }

void TFormConfig::BitBtnCloudFolderBrowseClick() {
  const QString folder = ChooseFolder(this, ui->LabeledEditCloudFolder->text());
  if (!folder.isEmpty()) ui->LabeledEditCloudFolder->setText(folder);
}

bool TFormConfig::IntervalInRange() const {
  const int value = ui->SpinEditCloudFolderSweepInterval->value();
  return value >= MinCloudFolderSweepInterval && value <= MaxCloudFolderSweepInterval;
}

// The box takes any number, so that a value out of range is said rather than silently undone.
void TFormConfig::ShowIntervalRange() {
  const bool inRange = IntervalInRange();
  ui->LabelIntervalRange->setText(
      (inRange ? rsIntervalRange() : rsIntervalOutOfRange())
          .arg(MinCloudFolderSweepInterval)
          .arg(MaxCloudFolderSweepInterval));
  PaintText(ui->LabelIntervalRange, inRange ? palette().color(QPalette::WindowText) : WarningColor(palette()));
  ui->SpinEditCloudFolderSweepInterval->setAccessibleDescription(ui->LabelSeconds->text() + u' ' +
                                                                 ui->LabelIntervalRange->text());
}

void TFormConfig::LabeledEditCloudFolderChange() { Modified = true; }
void TFormConfig::LabeledEditUpdateURLChange() { Modified = true; }
void TFormConfig::LabeledEditGameTemplatesUpdateURLChange() { Modified = true; }
void TFormConfig::CheckBoxAutoUpdateChange() { Modified = true; }
void TFormConfig::CheckBoxAutoUpdateGameListChange() { Modified = true; }
// A new sweep interval is a change like any other: the user expects OK to keep it.
void TFormConfig::SpinEditCloudFolderSweepIntervalChange() { Modified = true; }
void TFormConfig::SpinEditBackupsToKeepChange() { Modified = true; }

void TFormConfig::BitBtnOkClick() {
  // Written at once: the entry is not part of the settings record.
  if (ui->CheckBoxAutostart->isChecked() != AutostartEnabled() &&
      !SetAutostartEnabled(ui->CheckBoxAutostart->isChecked())) {
    const QString entry = QString::fromStdString(platform::AutostartEntryPath(ProgramName.toStdString()));
    ShowMessageBox(this, QMessageBox::Warning, ProgramName, rsAutostartNotSaved().arg(entry), {rsOK()}, 0);
    return;
  }
  if (!IntervalInRange()) {
    ui->PageControl->setCurrentWidget(ui->TabSheetCloudFolder);
    ShowLiveMessageBox(
        this, QMessageBox::Warning, ProgramName,
        [] { return rsIntervalOutOfRange().arg(MinCloudFolderSweepInterval).arg(MaxCloudFolderSweepInterval); },
        {rsOK}, 0);
    ui->SpinEditCloudFolderSweepInterval->setFocus();
    ui->SpinEditCloudFolderSweepInterval->selectAll();
    return;
  }
  const int languageIndex = GetTag(ui->ScrollBox);
  const QString typed = ui->LabeledEditCloudFolder->text();
  const auto judge = [this](const QString& text) {
    return JudgeCloudFolder ? JudgeCloudFolder(text) : JudgeTypedCloudFolder(text, {});
  };
  const RTypedCloudFolder cloud = judge(typed);
  if (Modified && !cloud.Refusal.isEmpty()) {
    ui->PageControl->setCurrentWidget(ui->TabSheetCloudFolder);
    ShowLiveMessageBox(
        this, QMessageBox::Warning, ProgramName, [judge, typed] { return judge(typed).Refusal; }, {rsOK}, 0);
    ui->LabeledEditCloudFolder->setFocus();
    return;
  }
  if (Modified || languageIndex != -1) {
    Config.CloudFolder = cloud.Folder;
    Config.AutoUpdate = ui->CheckBoxAutoUpdate->isChecked();
    Config.AutoUpdateList = ui->CheckBoxAutoUpdateGameList->isChecked();
    Config.UpdateURL = ui->LabeledEditUpdateURL->text();
    Config.UpdateTemplatesURL = ui->LabeledEditGameTemplatesUpdateURL->text();
    Config.CloudFolderSweepInterval = ui->SpinEditCloudFolderSweepInterval->value();
    Config.BackupsToKeep = ui->SpinEditBackupsToKeep->value();
    Config.NotifySuccess = ui->CheckBoxNotifySuccess->isChecked();
    if (languageIndex >= 0 && languageIndex < Languages.size())
      Config.Language = Languages[languageIndex].Code;
    Config.Modified = true;
  }
  accept();
}

void TFormConfig::BitBtnCancelClick() { reject(); }

void TFormConfig::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui->retranslateUi(this);
    Retranslate();
    // Switched on its own language page: the new texts may need more room than the old.
    FixSizeAtLeast(this, kDesignedSize);
  }
  QDialog::changeEvent(event);
}

// Texts that the layout file does not carry: names for screen readers.
void TFormConfig::Retranslate() {
  ui->LabeledEditCloudFolder->setAccessibleName(WithoutMnemonic(ui->LabeledEditCloudFolderLabel->text()));
  NameWordlessButton(ui->BitBtnCloudFolderBrowse, tr("&Examinar carpetas"));
  ui->SpinEditCloudFolderSweepInterval->setAccessibleName(
      WithoutMnemonic(ui->LabelCloudFolderSweepInterval->text()));
  ShowIntervalRange();
  // The system's language, which "Según el sistema" follows.
  ui->Label5->setText(tr("Idioma del sistema: %1").arg(SystemLanguageName()));
  ui->SpinEditBackupsToKeep->setAccessibleName(WithoutMnemonic(ui->LabelBackupsToKeep->text()));
  ui->SpinEditBackupsToKeep->setAccessibleDescription(ui->LabelBackupsToKeepHint->text());
  ui->LabeledEditUpdateURL->setAccessibleName(
      WithoutMnemonic(ui->GroupBox3->title() + ": " + ui->LabeledEditUpdateURLLabel->text()));
  ui->LabeledEditGameTemplatesUpdateURL->setAccessibleName(
      WithoutMnemonic(ui->GroupBox3->title() + ": " + ui->LabeledEditGameTemplatesUpdateURLLabel->text()));
  ui->ScrollBox->setAccessibleName(WithoutMnemonic(ui->GroupBox4->title()));
  ui->PageControl->setAccessibleName(windowTitle());
  // Each page scrolls on a small screen: its scroll area reads as the page.
  for (int page = 0; page < ui->PageControl->count(); ++page)
    for (PageScrollArea* scroll : ui->PageControl->widget(page)->findChildren<PageScrollArea*>())
      scroll->setAccessibleName(WithoutMnemonic(ui->PageControl->tabText(page)));
}

bool DoConfigDialog(QWidget* owner, RConfig& config, bool language, const std::function<bool()>& saveConfig,
                    const std::function<RTypedCloudFolder(const QString&)>& judgeCloudFolder) {
  // Owned here rather than by the owner, so it goes on every path, an error from the save included.
  std::unique_ptr<TFormConfig> form = std::make_unique<TFormConfig>(config, owner);
  form->JudgeCloudFolder = judgeCloudFolder;
  if (language) form->ShowLanguagesPage();
  ExecModal(*form);  // closes at once as cancelled while the program's end is pending
  if (config.Modified && saveConfig) saveConfig();
  return !config.CloudFolder.isEmpty();
}
