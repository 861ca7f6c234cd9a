#include "support/layoutfit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "widgets/mnemonic.h"

namespace {

QString Needs(const QWidget* w, QSize need, QSize has) {
  return w->objectName() + QString(": needs %1x%2, has %3x%4")
                               .arg(need.width())
                               .arg(need.height())
                               .arg(has.width())
                               .arg(has.height());
}

// Why a label's text does not fit, or nothing.
QString LabelFault(const QLabel* l) {
  if (l->wordWrap()) {
    const int needed = l->heightForWidth(l->width());
    if (needed > l->height())
      return l->objectName() + QString(": needs %1 px high, has %2").arg(needed).arg(l->height());
    return {};
  }
  // Rich text (a link) measured as the label shows it, not as its markup.
  if (l->textFormat() == Qt::RichText ||
      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))) {
    const QSize need = l->minimumSizeHint();
    return need.width() > l->width() || need.height() > l->height() ? Needs(l, need, l->size()) : QString();
  }
  const QFontMetrics fm = l->fontMetrics();
  const QRect room = l->contentsRect();
  const QRect need =
      fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, WithoutMnemonic(l->text()));
  if (need.width() > room.width() || fm.height() > room.height()) return Needs(l, need.size(), room.size());
  return {};
}

// Why a button's caption does not fit, or nothing. A push button's size hint holds the style's
// least width for buttons too, which is no fault of a short caption ("..." in a narrow button):
// it is measured as Qt measures it, without that least width.
QString ButtonFault(const QAbstractButton* b) {
  QSize need = b->sizeHint();
  if (auto* p = qobject_cast<const QPushButton*>(b)) {
    QStyleOptionButton opt;
    opt.initFrom(p);
    if (p->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
    opt.icon = p->icon();
    opt.iconSize = p->iconSize();
    QSize contents = p->fontMetrics().size(Qt::TextShowMnemonic, p->text());
    if (!p->icon().isNull())
      contents = QSize(contents.width() + p->iconSize().width() + 4,
                       std::max(contents.height(), p->iconSize().height()));
    need = p->style()->sizeFromContents(QStyle::CT_PushButton, &opt, contents, p);
  }
  return need.width() > b->width() || need.height() > b->height() ? Needs(b, need, b->size()) : QString();
}

// Why a group box's title does not fit, or nothing.
QString GroupBoxFault(const QGroupBox* g) {
  QStyleOptionGroupBox opt;
  opt.initFrom(g);
  opt.text = g->title();
  opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
  opt.textAlignment = g->alignment();
  const QRect title = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
  if (g->rect().contains(title)) return {};
  return g->objectName() + QString(": title needs up to x=%1, has %2").arg(title.right() + 1).arg(g->width());
}

// Why the tabs of a tab widget do not all show their whole caption, or nothing: with less room
// than the tabs need, the bar cuts captions short or hides tabs behind its scroll buttons.
QString TabsFault(const QTabWidget* t) {
  const QTabBar* bar = t->tabBar();
  const int need = bar->sizeHint().width();
  if (!bar->isVisible() || need <= bar->width()) return {};
  return t->objectName() + QString(": tabs need %1 px, have %2").arg(need).arg(bar->width());
}

}  // namespace

QStringList Clipped(QWidget* window) {
  QStringList out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
    QString fault;
    if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && l->pixmap().isNull()) {
      fault = LabelFault(l);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
      fault = ButtonFault(b);
    } else if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().isEmpty()) {
      fault = GroupBoxFault(g);
    } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
      fault = TabsFault(t);
    }
    if (!fault.isEmpty()) out << fault;
  }
  return out;
}

void ExpectFits(QWidget* window, const QString& where) {
  window->show();
  QApplication::processEvents();
  EXPECT_EQ(Clipped(window).join('\n').toStdString(), "") << where.toStdString();
}

bool CheckedInChildAtScaleTwo(QSize screen) {
  if (!qEnvironmentVariableIsEmpty("SORVANE_FIT_CHILD")) return false;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const QString name = QString::fromUtf8(test->test_suite_name()) + "." + QString::fromUtf8(test->name());
  // The headless platform's screen, in device pixels (the scale halves it).
  QTemporaryDir dir;
  const QString config = dir.filePath("screen.json");
  QFile file(config);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral(R"({"screens": [{"name": "fit", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                 .arg(screen.width())
                 .arg(screen.height())
                 .toUtf8());
  file.close();
  QProcess child;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert("SORVANE_FIT_CHILD", "1");
  e.insert("QT_SCALE_FACTOR", "2");
  e.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
  child.setProcessEnvironment(e);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + name});
  EXPECT_TRUE(child.waitForFinished(120000)) << name.toStdString();
  const QString out = QString::fromUtf8(child.readAll());
  EXPECT_TRUE(child.exitCode() == 0 && out.contains("[  PASSED  ] 1 test")) << out.toStdString();
  return true;
}

ScopedFontSize::ScopedFontSize(int points) : saved_(QApplication::font()) {
  QFont font = saved_;
  font.setPointSize(points);
  QApplication::setFont(font);
}

ScopedFontSize::~ScopedFontSize() { QApplication::setFont(saved_); }
