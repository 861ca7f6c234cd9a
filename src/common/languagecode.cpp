#include "common/languagecode.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

QString LanguageFromArguments(const QStringList& args) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args.at(i);
    if ((a == u"--lang" || a == u"-l" || a == u"--LANG") && i + 1 < args.size()) return args.at(i + 1);
    if (a.startsWith(u"--lang=") || a.startsWith(u"--LANG=")) return a.mid(7);
  }
  return {};
}

QString AutomaticLanguageId(const QStringList& args) {
  const QString fromArgs = LanguageFromArguments(args);
  if (!fromArgs.isEmpty()) return fromArgs;
  return UserLanguageId();
}

QStringList LanguageCandidates(const QString& id) {
  // language[_TERRITORY][.charset][@modifier]; the charset and modifier do not pick a catalogue.
  static const QRegularExpression re(QStringLiteral(
      R"(^([A-Za-z]{2,3})(?:[_-]([A-Za-z0-9]{2,8}))?(?:[_-]([A-Za-z0-9]{2,8}))?(?:\.[A-Za-z0-9_-]*)?(?:@[A-Za-z0-9_-]*)?$)"));
  const auto m = re.match(id.trimmed());
  if (!m.hasMatch()) return {};
  const QString language = m.captured(1).toLower();
  QStringList parts{language};
  for (int g = 2; g <= 3; ++g) {
    if (!m.hasCaptured(g) || m.captured(g).isEmpty()) continue;
    const QString p = m.captured(g);
    // Territories are written in capitals (ca_ES), scripts as Title (zh_Hant).
    parts.append(p.size() == 4 ? p.left(1).toUpper() + p.mid(1).toLower() : p.toUpper());
  }
  QStringList out;
  for (qsizetype n = parts.size(); n >= 1; --n) out.append(parts.first(n).join(u'_'));
  return out;
}

QString FindCatalogue(const QString& folder, const QString& program, const QString& code) {
  const QStringList paths{folder + QStringLiteral("/%1.%2.po").arg(program, code),
                          folder + QStringLiteral("/%1/%2.po").arg(code, program)};
  for (const QString& path : paths)
    if (QFileInfo(path).isFile()) return path;
  return {};
}

QString UserLanguageId() {
  const QString lang = qEnvironmentVariable("LANG");
  if (!lang.isEmpty()) return lang;
  return QLocale::system().name();
}

QString UserLanguageShortId() {
  const QString id = UserLanguageId();
  qsizetype end = 0;
  while (end < id.size() && id.at(end).isLetter()) ++end;
  return id.left(end);
}
