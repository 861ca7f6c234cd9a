#pragma once
// The settings dialog: cloud folder (typed, browsed for or taken from a sync client's usual folder),
// sweep interval, update switches and addresses, interface language. It edits the settings record
// only when confirmed, so the timers that read the settings while it is open see the old values.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "engine/rconfig.h"
#include "engine/typedcloudfolder.h"

namespace Ui {
class TFormConfig;
}

// The folders that the sync clients use on Linux, as templates for ExpandEnvStr. Google has no
// Linux client: ~/GoogleDrive is the mount point that google-drive-ocamlfuse documents and that
// rclone users commonly pick. Dropbox syncs ~/Dropbox; MEGA's desktop app proposes ~/MEGA.
inline const QString GoogleDriveFolderTemplate = QStringLiteral("%HOMEPATH%/GoogleDrive/Sorvane");
inline const QString DropBoxFolderTemplate = QStringLiteral("%HOMEPATH%/Dropbox/Sorvane");
inline const QString MegaFolderTemplate = QStringLiteral("%HOMEPATH%/MEGA/Sorvane");

// What a preset button says when it could not use, or has made, its folder.
QString rsPresetServiceMissing();  // "%1": the sync client's folder
QString rsPresetFolderCreated();   // "%1": Sorvane's folder inside it
// The sweep interval's bounds, "%1" and "%2" in seconds: the hint beside the box, and what it says
// (and OK says) about a value outside them.
QString rsIntervalRange();
QString rsIntervalOutOfRange();
// The choice of no fixed language: the language the system asks for at each start.
QString rsLanguageOfTheSystem();

class TFormConfig : public QDialog {
  Q_OBJECT

 public:
  TFormConfig(RConfig& config, QWidget* parent = nullptr);
  ~TFormConfig() override;

  // True when a watched field has changed since the dialog was filled.
  bool Modified = false;

  Ui::TFormConfig* form() const { return ui.get(); }
  void ShowLanguagesPage();

  // Asks the user for a folder, starting at startFolder; the empty text means cancelled. Tests
  // replace it to answer the folder dialog; an empty function restores the real dialog.
  using FolderChooser = std::function<QString(QWidget* parent, const QString& startFolder)>;
  static void SetFolderChooser(FolderChooser chooser);

  // The folder the typed text means and why it cannot be the cloud folder (JudgeTypedCloudFolder
  // with the game list); OK keeps the dialog open while it is refused. Empty function: judged
  // without games.
  std::function<RTypedCloudFolder(const QString& Typed)> JudgeCloudFolder;

 public slots:
  void FormCreate();
  void BitBtnCloudFolderBrowseClick();
  void BitBtnGoogleDriveClick();
  void BitBtnDropBoxClick();
  void BitBtnMegaClick();
  void LabeledEditCloudFolderChange();
  void LabeledEditUpdateURLChange();
  void LabeledEditGameTemplatesUpdateURLChange();
  void CheckBoxAutoUpdateChange();
  void CheckBoxAutoUpdateGameListChange();
  void SpinEditCloudFolderSweepIntervalChange();
  void SpinEditBackupsToKeepChange();
  void BitBtnOkClick();
  void BitBtnCancelClick();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ApplyPreset(const QString& folderTemplate);
  bool IntervalInRange() const;
  void ShowIntervalRange();
  void Retranslate();

  RConfig& Config;
  std::unique_ptr<Ui::TFormConfig> ui;
};

// The settings dialog from start to end: created over owner, opened on the language page when
// language is set, shown modally; when it changed the settings, saveConfig writes them. Returns
// whether a cloud folder is set afterwards, whichever button closed the dialog. The dialog is
// destroyed on every path, errors included.
// judgeCloudFolder: see TFormConfig::JudgeCloudFolder.
bool DoConfigDialog(QWidget* owner, RConfig& config, bool language, const std::function<bool()>& saveConfig,
                    const std::function<RTypedCloudFolder(const QString&)>& judgeCloudFolder = {});
