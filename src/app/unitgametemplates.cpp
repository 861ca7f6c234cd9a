#include "app/unitgametemplates.h"

#include <QEvent>
#include <QPalette>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QToolButton>

#include "ui_unitgametemplates.h"

TFormGameTemplates::TFormGameTemplates(TSQLite3Connection& SQLite3Conn, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFormGameTemplates>()) {
  ui->setupUi(this);
  resize(692, 367);
  // A query on the connection (whose transaction, in Qt, is the connection's own) with no text: it
  // is never run, so the database stays closed.
  SQLQuery1 = new QSqlQueryModel(this);
  SQLQuery1->setObjectName("SQLQuery1");
  SQLQuery1->setQuery(QSqlQuery(SQLite3Conn.Database()));
  ui->DBGrid1->setModel(SQLQuery1);
  QPalette p = ui->DBGrid1->palette();
  p.setColor(QPalette::Base, p.color(QPalette::Window));
  ui->DBGrid1->setPalette(p);

  // The navigator moves through and edits an open data set; with none, every button is off.
  const bool active = SQLQuery1->query().isActive();
  for (QToolButton* b : ui->DBNavigator1->findChildren<QToolButton*>()) b->setEnabled(active);
  // An empty grid under a row of dead buttons tells nothing: the window says why it is empty.
  const bool empty = SQLQuery1->rowCount() == 0;
  ui->Panel1->setVisible(!empty);
  ui->DBGrid1->setVisible(!empty);
  ui->LabelEmpty->setVisible(empty);
  connect(ui->BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
  Retranslate();
}

TFormGameTemplates::~TFormGameTemplates() = default;

void TFormGameTemplates::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui->retranslateUi(this);
    Retranslate();
  }
  QDialog::changeEvent(event);
}

void TFormGameTemplates::Retranslate() {
  const std::pair<QToolButton*, QString> names[] = {
      {ui->DBNavigator1First, tr("Primero")},   {ui->DBNavigator1Prior, tr("Anterior")},
      {ui->DBNavigator1Next, tr("Siguiente")},  {ui->DBNavigator1Last, tr("Último")},
      {ui->DBNavigator1Insert, tr("Insertar")}, {ui->DBNavigator1Delete, tr("Borrar")},
      {ui->DBNavigator1Edit, tr("Editar")},     {ui->DBNavigator1Post, tr("Guardar")},
      {ui->DBNavigator1Cancel, tr("Cancelar")}, {ui->DBNavigator1Refresh, tr("Refrescar")}};
  for (const auto& [button, name] : names) {
    button->setAccessibleName(name);
    button->setToolTip(name);
  }
  ui->DBNavigator1->setAccessibleName(tr("Navegador de plantillas"));
  ui->DBGrid1->setAccessibleName(windowTitle());
  ui->LabelEmpty->setAccessibleName(windowTitle());
  ui->LabelEmpty->setAccessibleDescription(ui->LabelEmpty->text());
}
