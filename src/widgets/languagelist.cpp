#include "widgets/languagelist.h"

#include <QEvent>
#include <algorithm>

#include "common/i18n.h"
#include "widgets/tag.h"

QList<QPointer<QRadioButton>> LangRadioButtons;
QPointer<QScrollArea> LanguagesScrollBox;
// How the list in LanguagesScrollBox names its languages; kept while a click relists it.
static LanguageLabel CurrentLabel;

namespace {

constexpr int kLeft = 16;
constexpr int kTop = 16;
constexpr int kStep = 28;

// The buttons live in the scroll box's content widget; a button destroyed with an earlier dialog
// leaves a null pointer, which also means "not built for this box".
bool ButtonsBelongTo(QScrollArea* box) {
  if (LangRadioButtons.size() != Languages.size() || !box->widget()) return false;
  for (const auto& b : LangRadioButtons)
    if (!b || b->parentWidget() != box->widget()) return false;
  return true;
}

void Relabel();

// A language switch made elsewhere (another window, the automatic choice) while the list is open
// must still turn the hints to the new language; the Tag is left alone.
class HintFollower : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::LanguageChange && LanguagesScrollBox &&
        LanguagesScrollBox->widget() == watched && ButtonsBelongTo(LanguagesScrollBox))
      Relabel();
    return QObject::eventFilter(watched, e);
  }
};

void BuildButtons(QScrollArea* box) {
  QWidget* content = box->widget();
  if (!content) {
    content = new QWidget;
    box->setWidget(content);
  }
  if (!content->findChild<HintFollower*>(QString(), Qt::FindDirectChildrenOnly))
    content->installEventFilter(new HintFollower(content));
  LangRadioButtons.clear();
  const QString current = GetDefaultLang();
  for (int i = 0; i < Languages.size(); ++i) {
    auto* b = new QRadioButton(content);
    b->setObjectName(QStringLiteral("RadioButtonLanguage%1").arg(i));
    b->move(kLeft, kTop + kStep * i);
    SetTag(b, i);
    b->setChecked(Languages[i].Code == current);
    b->show();
    LangRadioButtons.append(b);
  }
  // Made after the rest of the window, the buttons would come last in the Tab order: they follow
  // the box instead. Tab stops on the language in use, as Qt does once a button had the focus.
  // The box itself is no stop: the buttons take the keyboard, and a stop on the box around them
  // would read as nothing. Qt orders only widgets that take the focus, so it is left out after.
  box->setFocusPolicy(Qt::StrongFocus);
  QWidget* previous = box;
  for (const auto& b : LangRadioButtons) {
    QWidget::setTabOrder(previous, b);
    previous = b;
  }
  box->setFocusPolicy(Qt::NoFocus);
  if (std::any_of(LangRadioButtons.cbegin(), LangRadioButtons.cend(),
                  [](const auto& b) { return b->isChecked(); }))
    for (const auto& b : LangRadioButtons)
      if (!b->isChecked()) b->setFocusPolicy(Qt::FocusPolicy(b->focusPolicy() & ~Qt::TabFocus));
  // Only now is the handler attached, so that checking the current language above applies nothing.
  for (const auto& b : LangRadioButtons) {
    QRadioButton* button = b.data();
    QObject::connect(button, &QRadioButton::toggled, button,
                     [button](bool) { TFormDummy::RadioButtonLanguageChange(button); });
  }
}

void Relabel() {
  int width = 0;
  for (int i = 0; i < Languages.size(); ++i) {
    const TLanguages& l = Languages[i];
    QRadioButton* b = LangRadioButtons[i];
    // No fixed language has no name of its own: it reads in the language in effect.
    b->setText(CurrentLabel                 ? CurrentLabel(l)
               : l.Code.isEmpty()           ? rsLNone()
               : l.Language == l.Translated ? l.Language
                                            : l.Language + QStringLiteral(" (") + l.Translated + u')');
    b->setAccessibleName(b->text());
    const QString hint =
        l.Translator.isEmpty() ? QString() : rsTranslatedBy() + QStringLiteral(": ") + l.Translator;
    b->setToolTip(hint);
    b->setAccessibleDescription(hint);
    b->adjustSize();
    width = std::max(width, b->x() + b->width());
  }
  // Without a layout the content widget must be told how far the buttons reach, or the scroll
  // box would not scroll to the last of them.
  if (QWidget* content = LanguagesScrollBox ? LanguagesScrollBox->widget() : nullptr)
    content->setMinimumSize(width + kLeft, kTop + kStep * static_cast<int>(Languages.size()));
}

}  // namespace

namespace {
void Fill(QScrollArea* ScrollBox) {
  LanguagesScrollBox = ScrollBox;
  SetTag(ScrollBox, -1);
  if (!ButtonsBelongTo(ScrollBox)) BuildButtons(ScrollBox);
  Relabel();
}
}  // namespace

void ListLanguages(QScrollArea* ScrollBox, LanguageLabel Label) {
  if (!ScrollBox) return;
  CurrentLabel = std::move(Label);
  Fill(ScrollBox);
}

void TFormDummy::RadioButtonLanguageChange(QRadioButton* Sender) {
  // Checking one button also unchecks the previous one; only the newly checked one acts.
  if (!Sender || !Sender->isChecked()) return;
  const int index = GetTag(Sender);
  if (index < 0 || index >= Languages.size()) return;
  SetDefaultLang(Languages[index].Code);
  if (!LanguagesScrollBox) return;
  Fill(LanguagesScrollBox);
  SetTag(LanguagesScrollBox, index);
}
