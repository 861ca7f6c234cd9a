#include "app/unitconfig.h"

#include <QEvent>
#include <QPalette>
#include <QStyle>

#include "app/pictures.h"
#include "common/constants.h"
#include "common/i18n.h"
#include "common/languagecode.h"
#include "common/tools.h"
#include "engine/configstore.h"
#include "ui_unitconfig.h"
#include "widgets/folderchooser.h"
#include "widgets/languagelist.h"
#include "widgets/mnemonic.h"
#include "widgets/modal.h"
#include "widgets/readablecolor.h"
#include "widgets/standardicon.h"
#include "widgets/tag.h"
#include "widgets/windowsize.h"

namespace {
const QSize kDesignedSize(512, 640);
}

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
  connect(ui->SpinEditBackupsToKeep, &QSpinBox::valueChanged, this,
          &TFormConfig::SpinEditBackupsToKeepChange);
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
  // The spin box clamps a stored value outside 10..3600; that alone is not a change by the user.
  ui->SpinEditCloudFolderSweepInterval->setValue(Config.CloudFolderSweepInterval);
  // A new user (no cloud folder yet) is offered a limit; existing settings keep what they hold.
  ui->SpinEditBackupsToKeep->setValue(
      Config.CloudFolder.isEmpty() && Config.BackupsToKeep == DefaultBackupsToKeep ? OfferedBackupsToKeep
                                                                                   : Config.BackupsToKeep);
  ui->GroupBoxAutoUpdates->setEnabled(Config.AutoUpdateEnabled);
  ui->LabelAutoUpdatesDisabled->setVisible(!Config.AutoUpdateEnabled);
  // Filling the fields went through their change events.
  Modified = false;
  // One radio button per language; the scroll box's Tag is -1 until a language is clicked, then
  // that language's index, which BitBtnOkClick stores.
  ListLanguages(ui->ScrollBox);
  // The identifiers the system gives for the user, full ("es_ES.UTF-8") and short ("es").
  ui->Label5->setText(UserLanguageId());
  ui->Label6->setText(UserLanguageShortId());
}

void TFormConfig::ApplyPreset(const QString& folderTemplate) {
  // The folder is neither created nor checked: the sync client may not have made it yet, and the
  // start-up check reports a missing folder.
  ui->LabeledEditCloudFolder->setText(ExpandEnvStr(folderTemplate));
}

void TFormConfig::BitBtnGoogleDriveClick() { ApplyPreset(GoogleDriveFolderTemplate); }
void TFormConfig::BitBtnDropBoxClick() { ApplyPreset(DropBoxFolderTemplate); }
void TFormConfig::BitBtnMegaClick() { ApplyPreset(MegaFolderTemplate); }

void TFormConfig::BitBtnCloudFolderBrowseClick() {
  const QString folder = ChooseFolder(this, ui->LabeledEditCloudFolder->text());
  if (!folder.isEmpty()) ui->LabeledEditCloudFolder->setText(folder);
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
  const int languageIndex = GetTag(ui->ScrollBox);
  const QString folder = ui->LabeledEditCloudFolder->text();
  if (Modified && CloudFolderRefusal && !CloudFolderRefusal(folder).isEmpty()) {
    ui->PageControl->setCurrentWidget(ui->TabSheetCloudFolder);
    ShowLiveMessageBox(
        this, QMessageBox::Warning, ProgramName, [this, folder] { return CloudFolderRefusal(folder); },
        {rsOK}, 0);
    ui->LabeledEditCloudFolder->setFocus();
    return;
  }
  if (Modified || languageIndex != -1) {
    Config.CloudFolder = ui->LabeledEditCloudFolder->text();
    Config.AutoUpdate = ui->CheckBoxAutoUpdate->isChecked();
    Config.AutoUpdateList = ui->CheckBoxAutoUpdateGameList->isChecked();
    Config.UpdateURL = ui->LabeledEditUpdateURL->text();
    Config.UpdateTemplatesURL = ui->LabeledEditGameTemplatesUpdateURL->text();
    Config.CloudFolderSweepInterval = ui->SpinEditCloudFolderSweepInterval->value();
    Config.BackupsToKeep = ui->SpinEditBackupsToKeep->value();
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
  ui->SpinEditCloudFolderSweepInterval->setAccessibleDescription(ui->LabelSeconds->text());
  ui->SpinEditBackupsToKeep->setAccessibleName(WithoutMnemonic(ui->LabelBackupsToKeep->text()));
  ui->SpinEditBackupsToKeep->setAccessibleDescription(ui->LabelBackupsToKeepHint->text());
  ui->LabeledEditUpdateURL->setAccessibleName(
      WithoutMnemonic(ui->GroupBox3->title() + ": " + ui->LabeledEditUpdateURLLabel->text()));
  ui->LabeledEditGameTemplatesUpdateURL->setAccessibleName(
      WithoutMnemonic(ui->GroupBox3->title() + ": " + ui->LabeledEditGameTemplatesUpdateURLLabel->text()));
  ui->ScrollBox->setAccessibleName(WithoutMnemonic(ui->GroupBox4->title()));
  ui->PageControl->setAccessibleName(windowTitle());
}

bool DoConfigDialog(QWidget* owner, RConfig& config, bool language, const std::function<bool()>& saveConfig,
                    const std::function<QString(const QString&)>& cloudFolderRefusal) {
  // Owned here rather than by the owner, so it goes on every path, an error from the save included.
  std::unique_ptr<TFormConfig> form = std::make_unique<TFormConfig>(config, owner);
  form->CloudFolderRefusal = cloudFolderRefusal;
  if (language) form->ShowLanguagesPage();
  ExecModal(*form);  // closes at once as cancelled while the program's end is pending
  if (config.Modified && saveConfig) saveConfig();
  return !config.CloudFolder.isEmpty();
}
