#pragma once
// The about box: program name and version, the maker's addresses, the licence and thanks.
#include <QDialog>
#include <QUrl>
#include <functional>
#include <memory>

class QLabel;

namespace Ui {
class TFormAbout;
}

class TFormAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TFormAbout(QWidget* parent = nullptr);
  ~TFormAbout() override;

  Ui::TFormAbout* form() const { return ui.get(); }

  // Opens a web address in the user's browser. Tests replace it to see the address; an empty
  // function restores the desktop's handler.
  using UrlOpener = std::function<void(const QUrl& url)>;
  static void SetUrlOpener(UrlOpener opener);

  // Where the licence is looked for: beside the program (where the installer puts it), then in
  // the current folder. Tests move "beside the program" elsewhere; empty restores the real folder.
  static QStringList LicenseCandidates();
  static void SetProgramFolder(const QString& folder);

 public slots:
  void FormCreate();
  void LabelTervalonURLClick(QLabel* sender);

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowVersion();
  void LoadLicense();
  void Retranslate();

  std::unique_ptr<Ui::TFormAbout> ui;
};
