#pragma once
// The game-templates window: a grid and its navigator bar bound to a query on the main window's
// templates connection. The query has no text and is never run, so the grid is empty, the
// navigator's buttons stay disabled, and closing is all the window offers. While the grid is empty
// the window shows, in its place, why and how templates arrive.
#include <QDialog>
#include <memory>

#include "app/templatesdatabase.h"

class QSqlQueryModel;

namespace Ui {
class TFormGameTemplates;
}

class TFormGameTemplates : public QDialog {
  Q_OBJECT

 public:
  TFormGameTemplates(TSQLite3Connection& SQLite3Conn, QWidget* parent = nullptr);
  ~TFormGameTemplates() override;

  Ui::TFormGameTemplates* form() const { return ui.get(); }
  // The grid's data: a query on SQLite3Conn with no text, never active.
  QSqlQueryModel* SQLQuery1 = nullptr;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Retranslate();

  std::unique_ptr<Ui::TFormGameTemplates> ui;
};
