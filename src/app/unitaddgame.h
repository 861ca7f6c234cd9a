#pragma once
// The add-game wizard. It finds the game's process by comparing the processes running before the
// game is started with those sampled every second while it runs, then asks for the save folder
// and the game's name. It never touches the game list: TFormMain::AddGame reads its answers after
// it closed with OK.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "engine/processnames.h"

class QTimer;

namespace Ui {
class TFormAddGame;
}

class TFormAddGame : public QDialog {
  Q_OBJECT

 public:
  explicit TFormAddGame(QWidget* parent = nullptr);
  ~TFormAddGame() override;

  Ui::TFormAddGame* form() const { return ui.get(); }

  QWidget* CurrentPage = nullptr;  // the page shown; none before the first change
  TProcessNames StartProcesses;    // seen in the snapshots taken on leaving the first page
  TProcessNames EndProcesses;      // seen by the samples while the game ran
  QTimer* Timer = nullptr;         // the sampling timer, 1000 ms; runs only on the run page

  void ChangePage(QWidget* NewPage);
  void GetRunningProcesses(TProcessNames& SL);
  void DiffProcesses();

  // The answers, read after OK.
  QString GameName() const;
  QString Process() const;  // the selected candidate; empty when none is selected
  QString SaveFolder() const;
  // Set by the main window: why a candidate cannot be the new game's process (another game uses
  // it), or an empty text.
  std::function<QString(const QString& Process)> ProcessRefusal;

  // Why a folder cannot be the save folder (empty: it can); the wizard stays on the save-folder
  // page while it is refused. Set by the main window; empty: every folder passes.
  std::function<QString(const QString& Folder)> SaveFolderRefusal;

 public slots:
  void FormCreate();
  void TimerTimer();
  void ListBoxDiffProcessesClick();
  void BitBtnNextStartClick();
  void BitBtnCancelStartClick();
  void BitBtnNextRunGameClick();
  void BitBtnBackRunGameClick();
  void BitBtnRetryNoProcessClick();
  void BitBtnCancelNoProcessClick();
  void BitBtnNextListProcessClick();
  void BitBtnBackListProcessClick();
  void BitBtnSaveFolderBrowseClick();
  void BitBtnNextSaveFolderClick();
  void BitBtnBackSaveFolderClick();
  void BitBtnBackGameNameClick();
  void BitBtnFinishGameNameClick();

  void done(int result) override;  // FormClose: every way of closing passes here

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Retranslate();

  std::unique_ptr<Ui::TFormAddGame> ui;
};
