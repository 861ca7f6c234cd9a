/*
 * Parses one command's words with the options its caller has already added, since both the parse
 * and the help text cover only options known by then. The help option is added here so that each
 * command offers it alike, and the caller goes on to read its options only when -1 comes back.
 */
#include "cli/commandline.h"

#include <QCoreApplication>
#include <cstdio>

#include "cli/exitcodes.h"
#include "cli/output.h"

QCommandLineOption YesOption() {
  return QCommandLineOption(QStringLiteral("yes"),
                            QCoreApplication::translate("cli", "Responde que sí a las preguntas cuando no hay terminal."));
}

int ParseCommand(QCommandLineParser& Parser, const QString& Command, const QString& Synopsis,
                 const QStringList& Args) {
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QCoreApplication::translate("cli", "Muestra esta ayuda."));
  Parser.addOption(help);
  // QCommandLineParser skips the first list element as the program's name, so both words travel in
  // one string; a separate Command would count as a positional argument.
  if (!Parser.parse(QStringList{QStringLiteral("sorvane ") + Command} + Args)) {
    Complain(Parser.errorText());
    Complain(QCoreApplication::translate("cli", "Consulta «sorvane %1 --help».").arg(Command));
    return ExitUsage;
  }
  if (Parser.isSet(help)) {
    // Qt's first line names the program file only; the command and its words belong there.
    QString text = Parser.helpText();
    // The newline itself stays, and trimmed() drops the space an empty Synopsis leaves behind.
    text.replace(0, text.indexOf(u'\n'),
                 QCoreApplication::translate("cli", "Uso: sorvane %1 %2").arg(Command, Synopsis).trimmed());
    std::fputs(text.toUtf8().constData(), stdout);
    return ExitDone;
  }
  // No ExitCode is negative, so -1 cannot be taken for a result.
  return -1;
}
