#include "app/startarguments.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

#include "app/singleinstance.h"
#include "app/unitmain.h"
#include "common/constants.h"
#include "common/i18n.h"
#include "common/languagecode.h"
#include "widgets/modal.h"

bool SameTextASCII(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    const char16_t x = a[i].unicode(), y = b[i].unicode();
    const auto lower = [](char16_t c) -> char16_t { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (lower(x) != lower(y)) return false;
  }
  return true;
}

bool AsksForHelp(const QStringList& Arguments) {
  return Arguments.contains(QStringLiteral("--help")) || Arguments.contains(QStringLiteral("-h"));
}

QString rsUsage() {
  return QCoreApplication::translate(
      "startarguments",
      "Uso: Sorvane [opciones]\n"
      "\n"
      "  /minimized          empieza en el área de notificación, sin mostrar la ventana\n"
      "  /IgnoreBadExePath   no comprueba que Sorvane se ejecute desde su carpeta de instalación\n"
      "  --lang CÓDIGO       el idioma de la interfaz en esta ejecución: es, en o ca\n"
      "  --help              muestra esta ayuda y termina\n"
      "\n"
      "Si Sorvane ya se está ejecutando, la copia en marcha recibe las opciones: cambia de idioma y "
      "muestra su ventana (salvo con /minimized).\n"
      "Las copias de seguridad desde la línea de órdenes se hacen con el programa sorvane (man sorvane).\n");
}

namespace {

QString rsOnlyAtStart(const QString& Argument) {
  return QCoreApplication::translate("startarguments",
                                     "\"%1\" solo cuenta al iniciar Sorvane, y Sorvane ya estaba en marcha.")
      .arg(Argument);
}
QString rsUnknownArgument(const QString& Argument) {
  return QCoreApplication::translate("startarguments", "Sorvane no conoce la opción \"%1\"; no cambia nada.")
      .arg(Argument);
}
QString rsLanguageMissing() {
  return QCoreApplication::translate("startarguments", "Falta el código del idioma después de \"--lang\".");
}

bool IsLanguageSwitch(const QString& a) { return a == u"--lang" || a == u"-l" || a == u"--LANG"; }

}  // namespace

QString rsNoSuchLanguage(const QString& Code) {
  return QCoreApplication::translate("startarguments", "No hay traducción de Sorvane al idioma \"%1\".")
      .arg(Code);
}

RHandedArguments ReadHandedArguments(const QStringList& Arguments) {
  RHandedArguments handed;
  for (qsizetype i = 0; i < Arguments.size(); ++i) {
    const QString& a = Arguments.at(i);
    if (SameTextASCII(a, QStringLiteral("/minimized"))) {
      handed.Minimized = true;
    } else if (SameTextASCII(a, QStringLiteral("/IgnoreBadExePath"))) {
      handed.NotApplied << rsOnlyAtStart(a);
    } else if (IsLanguageSwitch(a)) {
      if (i + 1 < Arguments.size())
        handed.Language = Arguments.at(++i);
      else
        handed.NotApplied << rsLanguageMissing();
    } else if (a.startsWith(u"--lang=") || a.startsWith(u"--LANG=")) {
      handed.Language = a.mid(7);
      if (handed.Language.isEmpty()) handed.NotApplied << rsLanguageMissing();
    } else {
      handed.NotApplied << rsUnknownArgument(a);
    }
  }
  return handed;
}

bool SwitchLanguage(const QString& Code) {
  SetDefaultLang(Code);
  return LanguageCandidates(Code).contains(GetDefaultLang());
}

void ConnectLaterStarts(SingleInstance& Instance, TFormMain* Main) {
  QPointer<TFormMain> main = Main;
  QObject::connect(
      &Instance, &SingleInstance::Activated, Main,
      [main](const QStringList& Arguments) {
        if (!main) return;
        const QString language = ReadHandedArguments(Arguments).Language;
        const bool switched = language.isEmpty() || SwitchLanguage(language);
        // Read again: what it says is said in the language now in effect.
        RHandedArguments handed = ReadHandedArguments(Arguments);
        if (!switched) handed.NotApplied << rsNoSuchLanguage(language);
        // A log-in start finds the copy where it is and leaves it there.
        if (!handed.Minimized) main->TrayIconDblClick();
        if (handed.NotApplied.isEmpty()) return;
        const QString why = handed.NotApplied.join(u'\n');
        ShowLiveMessageBox(
            main, QMessageBox::Information, [] { return ProgramName; }, [why] { return why; },
            {[] { return rsOK(); }}, 0);
      },
      Qt::QueuedConnection);
}
