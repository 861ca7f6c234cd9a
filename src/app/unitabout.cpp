#include "app/unitabout.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QStyle>

#include "app/pictures.h"
#include "buildsettings.h"
#include "common/constants.h"
#include "common/tools.h"
#include "ui_unitabout.h"
#include "widgets/guardedapplication.h"
#include "widgets/readablecolor.h"
#include "widgets/standardicon.h"
#include "widgets/windowsize.h"

namespace {

const QString LicenseFileName = QStringLiteral("License.txt");

TFormAbout::UrlOpener& urlOpener() {
  static TFormAbout::UrlOpener opener;
  return opener;
}

QString& programFolderOverride() {
  static QString folder;
  return folder;
}

// The file's own line breaks inside a paragraph would break the lines a second time in a box
// that wraps them itself. A long line followed by text was wrapped by the file and is joined to
// the next; short lines (a title, the copyright) and blank lines between paragraphs stay.
QString UnwrapParagraphs(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QStringList lines = text.split(QLatin1Char('\n'));
  QString out;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    out += line;
    if (i + 1 == lines.size()) break;
    const bool wrapped = line.size() >= 60 && !lines[i + 1].trimmed().isEmpty();
    out += wrapped ? QLatin1Char(' ') : QLatin1Char('\n');
  }
  return out;
}

void styleAsLink(QLabel* label) {
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  PaintText(label, LinkColor(label->palette()));
}

}  // namespace

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFormAbout>()) {
  EnsurePictures();
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  ui->Image2->setPixmap(Picture(PictureMakerLogo, devicePixelRatioF()));
  ui->Image1->setPixmap(Picture(PictureIcon, devicePixelRatioF()));
  QPalette black = ui->Panel1->palette();
  black.setColor(QPalette::Window, Qt::black);
  black.setColor(QPalette::WindowText, Qt::white);
  ui->Panel1->setPalette(black);
  QFont big = ui->Panel1->font();
  big.setFamilies({QStringLiteral("Calibri"), QStringLiteral("Carlito"), QStringLiteral("DejaVu Sans")});
  big.setPixelSize(53);
  ui->Panel1->setFont(big);
  // The memos read like the rest of the window, not like an input field.
  for (QPlainTextEdit* memo : {ui->MemoLicense, ui->MemoLicense1}) {
    memo->setTabChangesFocus(true);  // read-only: Tab goes on to the next control
    QPalette p = memo->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    memo->setPalette(p);
  }
  ui->LabelTervalonURL->setText(QStringLiteral(SORVANE_MAKER_HOST));
  ui->Label4->setText(QStringLiteral(SORVANE_PRODUCT_HOST));
  for (QLabel* link : {ui->LabelTervalonURL, ui->Label4}) {
    styleAsLink(link);
    link->installEventFilter(this);
  }
  SetStandardIcon(ui->BitBtnOk, QStyle::SP_DialogOkButton);
  connect(ui->BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
  Retranslate();
  FormCreate();
  FixSizeAtLeast(this, QSize(502, 439));
  // Centred on the screen, not over the main window, which may be hidden in the notification area.
  if (const QScreen* s = parent ? parent->screen() : screen())
    move(s->availableGeometry().center() - rect().center());
}

TFormAbout::~TFormAbout() = default;

void TFormAbout::SetUrlOpener(UrlOpener opener) { urlOpener() = std::move(opener); }

void TFormAbout::SetProgramFolder(const QString& folder) { programFolderOverride() = folder; }

void TFormAbout::FormCreate() {
  ui->LabelProgramName->setText(ProgramName);
  ShowVersion();
  LoadLicense();
}

void TFormAbout::ShowVersion() {
  ui->LabelVersion->setText(tr("Versión %").replace(QLatin1Char('%'), GetVersion()));
}

QStringList TFormAbout::LicenseCandidates() {
  const QString programFolder =
      programFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : programFolderOverride();
  return {QDir(programFolder).filePath(LicenseFileName), QDir::current().filePath(LicenseFileName)};
}

void TFormAbout::LoadLicense() {
  const QStringList candidates = LicenseCandidates();
  QString path = candidates.first();
  for (const QString& candidate : candidates) {
    if (QFileInfo::exists(candidate)) {
      path = candidate;
      break;
    }
  }
  QFile file(path);
  QByteArray text;
  if (file.open(QIODevice::ReadOnly)) text = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    // The box still opens, with an empty licence page.
    GuardedApplication::ReportError(tr("No se puede leer el archivo de licencia \"%1\": %2")
                                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    return;
  }
  ui->MemoLicense->setPlainText(UnwrapParagraphs(QString::fromUtf8(text)));
}

void TFormAbout::LabelTervalonURLClick(QLabel* sender) {
  // Whether the browser opened is not reported: there is nothing the user could do about it here.
  const QUrl url(QStringLiteral("http://") + sender->text());
  if (urlOpener())
    urlOpener()(url);
  else
    QDesktopServices::openUrl(url);
}

bool TFormAbout::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<QLabel*>(watched);
  if (label == ui->LabelTervalonURL || label == ui->Label4) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      LabelTervalonURLClick(label);
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        LabelTervalonURLClick(label);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormAbout::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui->retranslateUi(this);
    ShowVersion();
    ui->LabelProgramName->setText(ProgramName);
    Retranslate();
  }
  QDialog::changeEvent(event);
}

// Names for screen readers where the layout gives none.
void TFormAbout::Retranslate() {
  ui->LabelTervalonURL->setAccessibleName(ui->LabelTervalonURLTitle->text());
  ui->LabelTervalonURL->setAccessibleDescription(QStringLiteral("http://") + ui->LabelTervalonURL->text());
  ui->Label4->setAccessibleName(ui->Label3->text());
  ui->Label4->setAccessibleDescription(QStringLiteral("http://") + ui->Label4->text());
  ui->MemoLicense->setAccessibleName(ui->PageControl1->tabText(0));
  ui->MemoLicense1->setAccessibleName(ui->PageControl1->tabText(1));
  ui->Image2->setAccessibleName(MakerName);
  ui->Image1->setAccessibleName(ProgramName);
}
