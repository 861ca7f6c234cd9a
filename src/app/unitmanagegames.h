#pragma once
// The manage-games dialog. The games are copied into the rows of a list when it opens; renaming,
// switching on or off and removing change only the rows, and OK hands them back to be rebuilt
// into the game list. Restoring and deleting backups act at once on the save folder and the
// cloud folder, and stay done whichever button closes the dialog.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "engine/appstate.h"
#include "engine/gamelistchanges.h"
#include "widgets/modal.h"

class QFileSystemWatcher;
class QTimer;
class QTreeWidgetItem;

namespace Ui {
class TFormManageGames;
}

// The dialog's questions and message, translated at each call.
QString rsDeleteGame();
QString rsDeleteBackup();
QString rsRestoreBackup();  // "%1": the game, "%2": the archive's date-time
QString rsBackupMissing();  // holds %file%
QString rsSyncClientCopy();  // "%1": the copy's date-time

class TFormManageGames : public QDialog {
  Q_OBJECT

 public:
  // Restores backup BackupIndex of game GameIndex: the main window's DoRestoreGame.
  using RestoreFunction = std::function<void(qint32 GameIndex, qint32 BackupIndex)>;

  // The rows are filled from State.GameList; the backups shown and restored are read from it at
  // the time of each click.
  TFormManageGames(AppState& State, RestoreFunction DoRestoreGame, QWidget* parent = nullptr);
  ~TFormManageGames() override;

  Ui::TFormManageGames* form() const { return ui.get(); }

  // Set while a row is copied into the edits, so that the copy is not taken for an edit.
  bool FillingTheForm = false;

  // Selects the row of the game at Index of the game list, showing its details; -1 selects none.
  void SelectGame(qint32 Index);

  // The rows as they stand, in list order.
  QList<RGameRow> Rows() const;

 public slots:
  void FormCreate();
  void ListViewClick();
  void LabeledEditNameChange(QObject* Sender);
  void CheckBoxEnabledChange();
  void BitBtnDeleteClick();
  void BitBtnRestoreBackupClick();
  void BitBtnDeleteBackupClick();
  void BitBtnOkClick();
  // Files the cloud folder's archives under their games and lists the selected game's again. Run
  // when the dialog opens, when the cloud folder changes and when a backup or restore has ended.
  void RefreshBackups();

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeWidgetItem* SelectedRow() const;
  qint32 GameIndexOf(const QTreeWidgetItem* Row) const;  // -1 when the row names no game
  void SetBackupButtons(bool Enabled);
  bool AcceptEditedFolders();
  bool Ask(const LiveText& Question, int DefaultButton);  // DefaultButton: 0 Sí, 1 No
  void FillBackups();
  void FitColumns();
  void Retranslate();

  AppState& State;
  RestoreFunction DoRestoreGame;
  std::unique_ptr<Ui::TFormManageGames> ui;
  QFileSystemWatcher* CloudWatcher = nullptr;
  QTimer* RefreshTimer = nullptr;
};
