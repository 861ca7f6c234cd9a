#include "app/unitmanagegames.h"

#include "engine/gameliststore.h"

#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <algorithm>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStyle>

#include "app/typedfolder.h"
#include "common/constants.h"
#include "common/typedpath.h"
#include "common/datetimetext.h"
#include "common/texttools.h"
#include "common/archivename.h"
#include "engine/cloudarchive.h"
#include "engine/cloudsweep.h"
#include "engine/processowners.h"
#include "engine/savefolderrules.h"
#include "ui_unitmanagegames.h"
#include "widgets/mnemonic.h"
#include "widgets/modal.h"
#include "widgets/standardicon.h"
#include "widgets/tag.h"

QString rsDeleteGame() {
  return QCoreApplication::translate("unitmanagegames",
                                     "¿Estás seguro de querer quitar el juego de la lista?");
}
QString rsDeleteBackup() {
  return QCoreApplication::translate(
      "unitmanagegames",
      "¿Quieres borrar las copias de seguridad seleccionadas?\nSe borran de la carpeta de la nube, y por "
      "tanto de todos los ordenadores que la sincronizan. No se puede deshacer.");
}
QString rsRestoreBackup() {
  return QCoreApplication::translate(
      "unitmanagegames",
      // The warning comes before the question it bears on.
      "Las partidas de la carpeta actual se sustituirán por las de la copia de seguridad de «%1» del %2. "
      "Antes se guarda una copia local de la carpeta actual, y puedes deshacer la restauración con "
      "Juegos > Deshacer la última restauración.\n"
      "¿Quieres restaurar esta copia de seguridad?");
}
QString rsSyncClientCopy() {
  return QCoreApplication::translate("unitmanagegames", "%1 (copia del cliente de sincronización)");
}

QString rsBackupMissing() {
  return QCoreApplication::translate(
      "unitmanagegames",
      "Esta copia de seguridad ya no está en la carpeta de la nube:\n%file%\nNo se "
      "ha cambiado nada.");
}

namespace {
// Positions of the row texts: the caption, then the sub-items.
enum { cName = 0, cEnabled, cLastSave, cSaveFolder, cProcess };
// A row's game index in the list and its edit mark are data of the row, not columns: hidden
// columns are still read out by screen readers.
constexpr int cIndexRole = Qt::UserRole + 1;
constexpr int cEditedRole = Qt::UserRole + 2;
QString RowIndex(const QTreeWidgetItem* row) { return row->data(cName, cIndexRole).toString(); }
QString RowEdited(const QTreeWidgetItem* row) { return row->data(cName, cEditedRole).toString(); }
const QString cMarked = QStringLiteral("Y");
const QString cUnmarked = QStringLiteral("N");
constexpr int cTimeRole = Qt::UserRole;  // a backup entry's archive time
constexpr int cIdRole = Qt::UserRole + 3;  // a row's game Id, beside its index
// A sync client writes an archive in several steps: the list is read once the folder is quiet.
constexpr int kRefreshDelayMs = 300;
// Widest a column grows to fit a long name or folder; the rest shows in its tooltip.
constexpr int kMaxColumnWidth = 320;

}  // namespace

TFormManageGames::TFormManageGames(AppState& State_, RestoreFunction DoRestoreGame_, QWidget* parent)
    : QDialog(parent),
      State(State_),
      DoRestoreGame(std::move(DoRestoreGame_)),
      ui(std::make_unique<Ui::TFormManageGames>()) {
  ui->setupUi(this);
  resize(640, 555);
  SetStandardIcon(ui->BitBtnOk, QStyle::SP_DialogOkButton);
  SetStandardIcon(ui->BitBtnCancel, QStyle::SP_DialogCancelButton);
  QTreeWidget* list = ui->ListView;

  SetTag(ui->LabeledEditName, -1);
  SetTag(ui->LabeledEditSaveFolder, cSaveFolder - 1);
  SetTag(ui->LabeledEditProcess, cProcess - 1);

  // Keyboard and mouse alike: the details follow the selected row.
  connect(list, &QTreeWidget::itemSelectionChanged, this, &TFormManageGames::ListViewClick);
  for (QLineEdit* edit : {ui->LabeledEditName, ui->LabeledEditProcess, ui->LabeledEditSaveFolder})
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { LabeledEditNameChange(edit); });
  connect(ui->CheckBoxEnabled, &QCheckBox::toggled, this, &TFormManageGames::CheckBoxEnabledChange);
  connect(ui->BitBtnDelete, &QPushButton::clicked, this, &TFormManageGames::BitBtnDeleteClick);
  connect(ui->BitBtnRestoreBackup, &QPushButton::clicked, this, &TFormManageGames::BitBtnRestoreBackupClick);
  connect(ui->BitBtnDeleteBackup, &QPushButton::clicked, this, &TFormManageGames::BitBtnDeleteBackupClick);
  connect(ui->BitBtnOk, &QPushButton::clicked, this, &TFormManageGames::BitBtnOkClick);
  connect(ui->BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The tick's caption is a label of its own so that it can wrap; a click on it ticks the box.
  ui->LabelEnabled->installEventFilter(this);
  list->installEventFilter(this);

  // Archives arrive while the dialog is open: made here by the poll, or brought by the sync
  // client. The sweep would file them only at its next turn.
  RefreshTimer = new QTimer(this);
  RefreshTimer->setSingleShot(true);
  RefreshTimer->setInterval(kRefreshDelayMs);
  connect(RefreshTimer, &QTimer::timeout, this, &TFormManageGames::RefreshBackups);
  CloudWatcher = new QFileSystemWatcher(this);
  if (!State.Config.CloudFolder.isEmpty() && QFileInfo(State.Config.CloudFolder).isDir())
    CloudWatcher->addPath(State.Config.CloudFolder);
  connect(CloudWatcher, &QFileSystemWatcher::directoryChanged, RefreshTimer, qOverload<>(&QTimer::start));

  Retranslate();
  FormCreate();
  RefreshBackups();
}

TFormManageGames::~TFormManageGames() = default;

bool TFormManageGames::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->ListView && event->type() == QEvent::KeyPress) {
    // The keyboard's focus enters the list on a row it does not select; a key that moves selects
    // the row it lands on, also where it cannot move (a single row), so that the details show.
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        if (QTreeWidgetItem* current = ui->ListView->currentItem(); current && !current->isSelected())
          current->setSelected(true);
        break;
      default:
        break;
    }
    return false;
  }
  if (watched == ui->LabelEnabled && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && ui->CheckBoxEnabled->isEnabled()) {
    ui->CheckBoxEnabled->toggle();
    ui->CheckBoxEnabled->setFocus(Qt::MouseFocusReason);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFormManageGames::FormCreate() {
  FillingTheForm = false;
  for (const RGameRow& row : GameRows(State.GameList)) {
    auto* item = new QTreeWidgetItem(ui->ListView);
    const QString texts[] = {row.Name, row.Enabled, row.LastSave, row.SaveFolder, row.Process};
    for (int i = cName; i <= cProcess; ++i) item->setText(i, texts[i]);
    item->setData(cName, cIndexRole, row.Index);
    item->setData(cName, cEditedRole, row.Edited);
    item->setData(cName, cIdRole, row.Id);
    item->setToolTip(cName, row.Name);
    item->setToolTip(cSaveFolder, row.SaveFolder);
  }
  ui->PanelGameDetails->hide();
  FitColumns();
}

// Each column as wide as its heading and its texts, so no heading is cut; long names and folders
// stop at a width that leaves room for the others.
void TFormManageGames::FitColumns() {
  QTreeWidget* list = ui->ListView;
  for (const int c : {cName, cEnabled, cLastSave, cSaveFolder, cProcess}) {
    list->resizeColumnToContents(c);
    const int heading = list->header()->sectionSizeHint(c);
    list->setColumnWidth(c, std::max(heading, std::min(list->columnWidth(c), kMaxColumnWidth)));
  }
}

QList<RGameRow> TFormManageGames::Rows() const {
  QList<RGameRow> rows;
  for (int r = 0; r < ui->ListView->topLevelItemCount(); ++r) {
    const QTreeWidgetItem* item = ui->ListView->topLevelItem(r);
    rows.append({item->text(cName), item->text(cEnabled), item->text(cLastSave), item->text(cSaveFolder),
                 item->text(cProcess), RowIndex(item), RowEdited(item), item->data(cName, cIdRole).toString()});
  }
  return rows;
}

void TFormManageGames::SelectGame(qint32 Index) {
  for (int r = 0; r < ui->ListView->topLevelItemCount(); ++r) {
    QTreeWidgetItem* row = ui->ListView->topLevelItem(r);
    if (GameIndexOf(row) != Index || Index < 0) continue;
    ui->ListView->setCurrentItem(row);
    ui->ListView->scrollToItem(row);
    return;
  }
}

QTreeWidgetItem* TFormManageGames::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = ui->ListView->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

qint32 TFormManageGames::GameIndexOf(const QTreeWidgetItem* Row) const {
  // The list may change while the dialog is open (the command line wrote it): found by Id.
  if (const QString id = Row ? Row->data(cName, cIdRole).toString() : QString(); !id.isEmpty())
    return GameIndexById(State.GameList, id);
  bool isNumber = false;
  const qint32 index = Row ? RowIndex(Row).toInt(&isNumber) : -1;
  return isNumber && index >= 0 && index < State.GameList.size() ? index : -1;
}

void TFormManageGames::SetBackupButtons(bool Enabled) {
  ui->BitBtnRestoreBackup->setEnabled(Enabled);
  ui->BitBtnDeleteBackup->setEnabled(Enabled);
}

void TFormManageGames::ListViewClick() {
  QTreeWidgetItem* row = SelectedRow();
  if (!row) {
    ui->PanelGameDetails->hide();
    return;
  }
  FillingTheForm = true;
  ui->LabeledEditName->setText(row->text(cName));
  ui->CheckBoxEnabled->setChecked(Str2Bool(row->text(cEnabled)));
  ui->LabeledEditProcess->setText(row->text(cProcess));
  ui->LabeledEditSaveFolder->setText(row->text(cSaveFolder));
  ui->ListBoxBackups->clear();
  FillBackups();
  SetBackupButtons(RowEdited(row) == cUnmarked);
  ui->PanelGameDetails->show();
  FillingTheForm = false;
}

// The selected game's archives, newest first; entries selected before stay selected.
void TFormManageGames::FillBackups() {
  QListWidget* box = ui->ListBoxBackups;
  QList<TDateTime> selected;
  for (const QListWidgetItem* entry : box->selectedItems()) selected.append(entry->data(cTimeRole).toDouble());
  const QListWidgetItem* current = box->currentItem();
  const TDateTime currentTime = current ? current->data(cTimeRole).toDouble() : -1;
  box->clear();
  const qint32 game = GameIndexOf(SelectedRow());
  if (game < 0) return;
  QList<TDateTime> times = State.GameList[game].Backups;
  std::sort(times.begin(), times.end(), std::greater<>());
  for (const TDateTime time : std::as_const(times)) {
    // A sync client's copy (two computers wrote one name while apart) is marked as such.
    const bool copy = bool(ReadSyncCopyName(GameArchiveName(State.GameList[game], time)));
    auto* entry = new QListWidgetItem(copy ? rsSyncClientCopy().arg(DateTimeText(time)) : DateTimeText(time),
                                      box);
    entry->setData(cTimeRole, time);
    if (time == currentTime) box->setCurrentItem(entry, QItemSelectionModel::NoUpdate);
    entry->setSelected(selected.contains(time));
  }
}

void TFormManageGames::RefreshBackups() {
  // A job or a sweep in progress works on the archive lists; they are filed again once it is over.
  if (State.Working || State.Sweeping) {
    RefreshTimer->start();
    return;
  }
  if (!State.Config.CloudFolder.isEmpty())
    FileCloudArchives(State, ListCloudArchives(State.Config.CloudFolder));
  // A folder made after the dialog opened is watched from now on.
  if (CloudWatcher->directories().isEmpty() && QFileInfo(State.Config.CloudFolder).isDir())
    CloudWatcher->addPath(State.Config.CloudFolder);
  if (SelectedRow()) FillBackups();
}

void TFormManageGames::LabeledEditNameChange(QObject* Sender) {
  QTreeWidgetItem* row = SelectedRow();
  auto* edit = qobject_cast<QLineEdit*>(Sender);
  if (FillingTheForm || !row || !edit) return;
  const int tag = GetTag(edit);
  row->setText(tag == -1 ? cName : tag + 1, edit->text());
  // The archives are named after the process and restored into the folder: once either may have
  // changed, the listed backups no longer fit the row.
  row->setData(cName, cEditedRole, cMarked);
  SetBackupButtons(false);
}

void TFormManageGames::CheckBoxEnabledChange() {
  if (QTreeWidgetItem* row = SelectedRow())
    row->setText(cEnabled, Bool2Str(ui->CheckBoxEnabled->isChecked()));
}

bool TFormManageGames::Ask(const LiveText& Question, int DefaultButton) {
  return ShowLiveMessageBox(this, QMessageBox::Question, ProgramName, Question, {rsYes, rsNo}, 1, DefaultButton) == 0;
}

void TFormManageGames::BitBtnDeleteClick() {
  QTreeWidgetItem* row = SelectedRow();
  if (!row || !Ask(rsDeleteGame, 0)) return;
  delete row;
  // No button may act on the removed game: the details go with it until another row is chosen.
  ui->ListView->clearSelection();
  ui->ListView->setCurrentItem(nullptr);
  ui->PanelGameDetails->hide();
  ui->ListView->setFocus();
}

void TFormManageGames::BitBtnRestoreBackupClick() {
  const QList<QListWidgetItem*> selected = ui->ListBoxBackups->selectedItems();
  QTreeWidgetItem* row = SelectedRow();
  const qint32 game = GameIndexOf(row);
  if (selected.size() != 1 || game < 0) return;
  QListWidgetItem* entry = selected.first();
  const TDateTime time = entry->data(cTimeRole).toDouble();
  const QString name = State.GameList[game].Name;
  if (!Ask([name, time] { return rsRestoreBackup().arg(name, DateTimeText(time)); }, 0)) return;

  // Found by its time: a sweep may have added entries since the list was filled.
  const qint32 backup = qint32(State.GameList[game].Backups.indexOf(time));
  const QString path = GameArchivePath(State.Config, State.GameList[game], time);
  if (backup < 0 || !QFileInfo(path).isFile()) {
    ShowLiveMessageBox(
        this, QMessageBox::Warning, ProgramName,
        [path] { return rsBackupMissing().replace(QStringLiteral("%file%"), path); }, {rsOK}, 0);
    if (backup >= 0) State.GameList[game].Backups.removeAt(backup);
    delete entry;
    return;
  }
  // Events go on while the folder is swapped. Nothing here may act on the game meanwhile (remove
  // its row, restore or delete another archive, close with OK), and the row is found again after.
  const QString index = RowIndex(row);
  setEnabled(false);
  const auto enable = qScopeGuard([this] { setEnabled(true); });
  DoRestoreGame(game, backup);
  for (int r = 0; r < ui->ListView->topLevelItemCount(); ++r) {
    QTreeWidgetItem* now = ui->ListView->topLevelItem(r);
    const qint32 i = GameIndexOf(now);
    if (RowIndex(now) == index && i >= 0)
      now->setText(cLastSave, DateTimeToStrNever(State.GameList[i].LastSave));
  }
}

void TFormManageGames::BitBtnDeleteBackupClick() {
  QList<QListWidgetItem*> selected;
  for (int i = 0; i < ui->ListBoxBackups->count(); ++i)
    if (ui->ListBoxBackups->item(i)->isSelected()) selected.append(ui->ListBoxBackups->item(i));
  // No is the default: the archives go from every computer that shares the cloud folder.
  if (selected.isEmpty() || !Ask(rsDeleteBackup, 1)) return;
  const qint32 game = GameIndexOf(SelectedRow());
  for (QListWidgetItem* entry : selected) {
    // An archive that cannot be deleted stays listed; one that is gone leaves the list.
    if (DeleteBackup(State, game, ui->LabeledEditProcess->text(), entry->data(cTimeRole).toDouble()))
      delete entry;
  }
}

void TFormManageGames::BitBtnOkClick() {
  // The rows become the list: no process name twice, and no folder that holds another's saves or
  // the archives.
  const QList<RGameRow> rows = Rows();
  QStringList names, processes;
  QList<bool> edited;
  for (const RGameRow& row : rows) {
    names << row.Name;
    processes << row.Process;
    edited << (row.Edited == cMarked);
  }
  const QString clash = EditedProcessClash(names, processes, edited);
  if (!clash.isEmpty()) {
    ShowLiveMessageBox(this, QMessageBox::Warning, ProgramName, clash, {rsOK}, 0);
    return;  // the dialog stays open to change or cancel
  }
  // The rules see each folder as it will be stored; a refused one is never offered for creation.
  TGameList games = RebuildGameList(rows, State.GameList);
  for (RGameList& g : games) g.SaveFolder = ExpandTypedPath(g.SaveFolder);
  // The rows edited here first: the message then names the folder the user just typed.
  QList<qsizetype> order;
  for (qsizetype i = 0; i < rows.size(); ++i)
    if (rows[i].Edited == cMarked) order.append(i);
  for (qsizetype i = 0; i < rows.size(); ++i)
    if (rows[i].Edited != cMarked) order.append(i);
  const SaveFolderJudge judge(State.Config.CloudFolder, games);  // every folder's identity read once
  for (const qsizetype i : std::as_const(order)) {
    if (judge.RefusalOfGame(i).isEmpty()) continue;
    ui->ListView->setCurrentItem(ui->ListView->topLevelItem(int(i)));
    ShowLiveMessageBox(
        this, QMessageBox::Warning, ProgramName,
        [this, games, i] {
          return SaveFolderRefusal(games[i].SaveFolder, State.Config.CloudFolder, games, i);
        },
        {rsOK}, 0);
    ui->LabeledEditSaveFolder->setFocus();
    return;
  }
  if (AcceptEditedFolders()) accept();
}

// A changed save folder is kept expanded ("~/...") and existing: a game whose folder is not there
// loses its next session. The first row that fails is shown, and the dialog stays open.
bool TFormManageGames::AcceptEditedFolders() {
  for (int r = 0; r < ui->ListView->topLevelItemCount(); ++r) {
    QTreeWidgetItem* row = ui->ListView->topLevelItem(r);
    const qint32 game = GameIndexOf(row);
    const QString typed = row->text(cSaveFolder);
    if (game >= 0 && typed == State.GameList[game].SaveFolder) continue;
    const std::optional<QString> folder = AcceptTypedFolder(this, typed);
    if (!folder) {
      ui->ListView->setCurrentItem(row);
      ui->LabeledEditSaveFolder->setFocus();
      return false;
    }
    row->setText(cSaveFolder, *folder);
    if (row == SelectedRow()) {
      FillingTheForm = true;
      ui->LabeledEditSaveFolder->setText(*folder);
      FillingTheForm = false;
    }
  }
  return true;
}

void TFormManageGames::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui->retranslateUi(this);
    Retranslate();
    FitColumns();  // the headings changed their width
  }
  QDialog::changeEvent(event);
}

// Names for screen readers that the layout file does not carry.
void TFormManageGames::Retranslate() {
  ui->ListView->setAccessibleName(windowTitle());
  ui->LabeledEditName->setAccessibleName(WithoutMnemonic(ui->LabeledEditNameLabel->text()));
  ui->LabeledEditProcess->setAccessibleName(WithoutMnemonic(ui->LabeledEditProcessLabel->text()));
  ui->LabeledEditSaveFolder->setAccessibleName(WithoutMnemonic(ui->LabeledEditSaveFolderLabel->text()));
  ui->ListBoxBackups->setAccessibleName(WithoutMnemonic(ui->LabelBackupList->text()));
  ui->CheckBoxEnabled->setAccessibleName(WithoutMnemonic(ui->LabelEnabled->text()));
  ui->BitBtnDelete->setAccessibleName(tr("Quitar el juego de la lista"));
  ui->BitBtnDeleteBackup->setAccessibleName(tr("Borrar las copias de seguridad seleccionadas"));
  ui->BitBtnRestoreBackup->setAccessibleName(tr("Restaurar la copia de seguridad seleccionada"));
}
