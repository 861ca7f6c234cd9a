#pragma once
// Qt's own texts (standard buttons, file dialogs) in the language in effect: a button box made
// before a switch must follow it, as the windows' own texts do.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>

#include "common/i18n.h"

inline void ExpectQtsOwnButtonsFollowTheLanguage() {
  if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_es.qm"))
    GTEST_SKIP() << "Qt's catalogues are not installed (Debian package qt6-translations-l10n)";
  SetDefaultLang("es");
  QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
  const auto shown = [&box](QDialogButtonBox::StandardButton which) {
    return box.button(which)->text().remove('&');
  };
  const struct {
    const char* language;
    QString cancel, yes;
  } cases[] = {
      {"es", "Cancelar", "Sí"},
      {"en", "Cancel", "Yes"},
      {"ca", "Cancel·la", "Sí"},
      {"es", "Cancelar", "Sí"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    SetDefaultLang(c.language);
    EXPECT_EQ(shown(QDialogButtonBox::Cancel), c.cancel);
    EXPECT_EQ(shown(QDialogButtonBox::Yes), c.yes);
  }
}
