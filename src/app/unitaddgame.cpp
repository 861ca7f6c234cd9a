#include "app/unitaddgame.h"

#include <QEvent>
#include <QLayout>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "app/typedfolder.h"
#include "common/constants.h"
#include "common/typedpath.h"
#include "ui_unitaddgame.h"
#include "widgets/folderchooser.h"
#include "widgets/mnemonic.h"
#include "widgets/modal.h"
#include "widgets/standardicon.h"

TFormAddGame::TFormAddGame(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFormAddGame>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  ui->PageControl->hide();
  SetStandardIcon(ui->BitBtnCancelStart, QStyle::SP_DialogCancelButton);
  SetStandardIcon(ui->BitBtnCancelNoProcess, QStyle::SP_DialogCancelButton);
  SetStandardIcon(ui->BitBtnFinishGameName, QStyle::SP_DialogOkButton);

  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setInterval(1000);
  connect(Timer, &QTimer::timeout, this, &TFormAddGame::TimerTimer);

  connect(ui->ListBoxDiffProcesses, &QListWidget::itemSelectionChanged, this,
          &TFormAddGame::ListBoxDiffProcessesClick);
  connect(ui->BitBtnNextStart, &QPushButton::clicked, this, &TFormAddGame::BitBtnNextStartClick);
  connect(ui->BitBtnCancelStart, &QPushButton::clicked, this, &TFormAddGame::BitBtnCancelStartClick);
  connect(ui->BitBtnNextRunGame, &QPushButton::clicked, this, &TFormAddGame::BitBtnNextRunGameClick);
  connect(ui->BitBtnBackRunGame, &QPushButton::clicked, this, &TFormAddGame::BitBtnBackRunGameClick);
  connect(ui->BitBtnRetryNoProcess, &QPushButton::clicked, this, &TFormAddGame::BitBtnRetryNoProcessClick);
  connect(ui->BitBtnCancelNoProcess, &QPushButton::clicked, this, &TFormAddGame::BitBtnCancelNoProcessClick);
  connect(ui->BitBtnNextListProcess, &QPushButton::clicked, this, &TFormAddGame::BitBtnNextListProcessClick);
  connect(ui->BitBtnBackListProcess, &QPushButton::clicked, this, &TFormAddGame::BitBtnBackListProcessClick);
  connect(ui->BitBtnSaveFolderBrowse, &QPushButton::clicked, this,
          &TFormAddGame::BitBtnSaveFolderBrowseClick);
  connect(ui->BitBtnNextSaveFolder, &QPushButton::clicked, this, &TFormAddGame::BitBtnNextSaveFolderClick);
  // No step forward without a folder to check.
  connect(ui->LabeledEditSaveFolder, &QLineEdit::textChanged, this, [this](const QString& text) {
    ui->BitBtnNextSaveFolder->setEnabled(!text.trimmed().isEmpty());
  });
  ui->BitBtnNextSaveFolder->setEnabled(false);
  connect(ui->BitBtnBackSaveFolder, &QPushButton::clicked, this, &TFormAddGame::BitBtnBackSaveFolderClick);
  connect(ui->BitBtnBackGameName, &QPushButton::clicked, this, &TFormAddGame::BitBtnBackGameNameClick);
  connect(ui->BitBtnFinishGameName, &QPushButton::clicked, this, &TFormAddGame::BitBtnFinishGameNameClick);

  Retranslate();
  FormCreate();
}

TFormAddGame::~TFormAddGame() = default;

void TFormAddGame::FormCreate() {
  // One size for every page: the designed one, or what the largest page needs at the desktop's
  // font and scale.
  QSize page = ui->PanelStart->minimumSize();
  const QWidget* pages[] = {ui->PanelStart,       ui->PanelRunGame,    ui->PanelNoProcess,
                            ui->PanelListProcess, ui->PanelSaveFolder, ui->PanelGameName};
  for (const QWidget* p : pages) page = page.expandedTo(p->minimumSizeHint());
  for (const QWidget* p : pages)
    page.setHeight(std::max(page.height(), p->layout()->totalHeightForWidth(page.width())));
  setFixedSize(page.width() + 16, page.height() + 16);
  CurrentPage = nullptr;
  ChangePage(ui->PanelStart);
  // The two name lists are members, empty from the start.
}

void TFormAddGame::ChangePage(QWidget* NewPage) {
  if (CurrentPage) {
    CurrentPage->setEnabled(false);
    CurrentPage->hide();
  }
  NewPage->setParent(this);
  NewPage->setGeometry(8, 8, width() - 16, height() - 16);
  NewPage->setEnabled(true);
  NewPage->show();
  CurrentPage = NewPage;

  // Enter goes forward on every page; the keyboard starts where the page asks for input.
  struct PageKeys {
    QWidget* page;
    QPushButton* forward;
    QWidget* first;
  };
  const PageKeys keys[] = {
      {ui->PanelStart, ui->BitBtnNextStart, ui->BitBtnNextStart},
      {ui->PanelRunGame, ui->BitBtnNextRunGame, ui->BitBtnNextRunGame},
      {ui->PanelNoProcess, ui->BitBtnRetryNoProcess, ui->BitBtnRetryNoProcess},
      {ui->PanelListProcess, ui->BitBtnNextListProcess, ui->ListBoxDiffProcesses},
      {ui->PanelSaveFolder, ui->BitBtnNextSaveFolder, ui->LabeledEditSaveFolder},
      {ui->PanelGameName, ui->BitBtnFinishGameName, ui->LabeledEditGameName},
  };
  for (const PageKeys& k : keys) {
    if (k.page != NewPage) continue;
    k.forward->setDefault(true);
    k.first->setFocus();
  }
}

void TFormAddGame::GetRunningProcesses(TProcessNames& SL) { ::GetRunningProcesses(SL); }

void TFormAddGame::TimerTimer() { GetRunningProcesses(EndProcesses); }

void TFormAddGame::DiffProcesses() {
  ui->ListBoxDiffProcesses->clear();
  ui->ListBoxDiffProcesses->addItems(::DiffProcesses(StartProcesses, EndProcesses));
  ListBoxDiffProcessesClick();
}

// No step forward may read a candidate that is not there: the list page goes on only with one
// selected, and nothing else on the later pages can clear the selection.
void TFormAddGame::ListBoxDiffProcessesClick() {
  ui->BitBtnNextListProcess->setEnabled(!ui->ListBoxDiffProcesses->selectedItems().isEmpty());
}

void TFormAddGame::BitBtnNextStartClick() {
  GetRunningProcesses(StartProcesses);
  Timer->start();  // the first sample one interval later
  ChangePage(ui->PanelRunGame);
}

void TFormAddGame::BitBtnCancelStartClick() { reject(); }

void TFormAddGame::BitBtnNextRunGameClick() {
  Timer->stop();
  DiffProcesses();
  ChangePage(ui->ListBoxDiffProcesses->count() > 0 ? ui->PanelListProcess : ui->PanelNoProcess);
}

void TFormAddGame::BitBtnBackRunGameClick() {
  Timer->stop();
  EndProcesses.Clear();  // the start snapshot stays; the next one adds to it
  ChangePage(ui->PanelStart);
}

void TFormAddGame::BitBtnRetryNoProcessClick() {
  StartProcesses.Clear();  // the samples taken so far still count
  ChangePage(ui->PanelStart);
}

void TFormAddGame::BitBtnCancelNoProcessClick() { reject(); }

void TFormAddGame::BitBtnNextListProcessClick() {
  const QString refusal = ProcessRefusal ? ProcessRefusal(Process()) : QString();
  if (!refusal.isEmpty()) {
    ShowLiveMessageBox(this, QMessageBox::Warning, ProgramName, refusal, {rsOK}, 0);
    return;  // another candidate, or cancel
  }
  ChangePage(ui->PanelSaveFolder);
}

void TFormAddGame::BitBtnBackListProcessClick() { ChangePage(ui->PanelRunGame); }

void TFormAddGame::BitBtnSaveFolderBrowseClick() {
  const QString folder = ChooseFolder(this, ui->LabeledEditSaveFolder->text());
  if (!folder.isEmpty()) ui->LabeledEditSaveFolder->setText(folder);
}

void TFormAddGame::BitBtnNextSaveFolderClick() {
  // "~/..." is stored as the folder it names, and a folder that is not there is made now or
  // corrected: the first backup would otherwise find nothing.
  // The rules come first, so that a refused folder is never offered for creation.
  const QString folder = ExpandTypedPath(SaveFolder());
  if (SaveFolderRefusal && !SaveFolderRefusal(folder).isEmpty()) {
    ShowLiveMessageBox(
        this, QMessageBox::Warning, ProgramName, [this, folder] { return SaveFolderRefusal(folder); }, {rsOK},
        0);
    ui->LabeledEditSaveFolder->setFocus();
    return;
  }
  if (!AcceptTypedFolder(this, ui->LabeledEditSaveFolder)) return;
  // Every time forward: an earlier edit of the name gives way to the candidate's name.
  ui->LabeledEditGameName->setText(ProposedGameName(Process()));
  ChangePage(ui->PanelGameName);
  // Selected, so that typing a name replaces the proposal rather than appending to it.
  ui->LabeledEditGameName->selectAll();
}

void TFormAddGame::BitBtnBackSaveFolderClick() { ChangePage(ui->PanelListProcess); }

void TFormAddGame::BitBtnBackGameNameClick() { ChangePage(ui->PanelSaveFolder); }

void TFormAddGame::BitBtnFinishGameNameClick() { accept(); }

void TFormAddGame::done(int result) {
  Timer->stop();
  QDialog::done(result);
}

QString TFormAddGame::GameName() const { return ui->LabeledEditGameName->text(); }

QString TFormAddGame::Process() const {
  const QList<QListWidgetItem*> selected = ui->ListBoxDiffProcesses->selectedItems();
  return selected.isEmpty() ? QString() : selected.first()->text();
}

QString TFormAddGame::SaveFolder() const { return ui->LabeledEditSaveFolder->text(); }

void TFormAddGame::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui->retranslateUi(this);
    Retranslate();
  }
  QDialog::changeEvent(event);
}

// Names for screen readers that the layout file does not carry.
void TFormAddGame::Retranslate() {
  ui->ListBoxDiffProcesses->setAccessibleName(WithoutMnemonic(ui->LabelListProcess->text()));
  ui->LabeledEditSaveFolder->setAccessibleName(WithoutMnemonic(ui->LabeledEditSaveFolderLabel->text()));
  ui->LabeledEditGameName->setAccessibleName(WithoutMnemonic(ui->LabeledEditGameNameLabel->text()));
  NameWordlessButton(ui->BitBtnSaveFolderBrowse, tr("&Examinar carpetas"));
  // Each page's explanation is read out with the page.
  for (QWidget* page : {ui->PanelStart, ui->PanelRunGame, ui->PanelNoProcess, ui->PanelListProcess,
                        ui->PanelSaveFolder, ui->PanelGameName}) {
    const QLabel* label = page->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    page->setAccessibleName(windowTitle());
    if (label) page->setAccessibleDescription(label->text());
  }
}
