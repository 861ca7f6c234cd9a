#include "common/languagecode.h"

#include <QFileInfo>
#include <QLocale>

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

namespace {
bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiAlnum(QChar c) { return IsAsciiLetter(c) || (c >= u'0' && c <= u'9'); }
bool IsNamePart(QChar c) { return IsAsciiAlnum(c) || c == u'_' || c == u'-'; }

// The longest run from `pos` of characters that pass `accept`; `pos` moves past it.
QString TakeRun(const QString& text, qsizetype& pos, bool (*accept)(QChar)) {
  const qsizetype start = pos;
  while (pos < text.size() && accept(text.at(pos))) ++pos;
  return text.mid(start, pos - start);
}
}  // namespace

QStringList LanguageCandidates(const QString& id) {
  // language[_TERRITORY][.charset][@modifier]; the charset and modifier do not pick a catalogue.
  // Read by hand: this runs at every start, and a regular expression would keep its engine and
  // compiled code resident for the whole run for this one use.
  const QString text = id.trimmed();
  qsizetype pos = 0;
  const QString language = TakeRun(text, pos, IsAsciiLetter).toLower();
  if (language.size() < 2 || language.size() > 3) return {};
  QStringList parts{language};
  while (parts.size() < 3 && pos < text.size() && (text.at(pos) == u'_' || text.at(pos) == u'-')) {
    ++pos;
    const QString p = TakeRun(text, pos, IsAsciiAlnum);
    if (p.size() < 2 || p.size() > 8) return {};
    // Territories are written in capitals (ca_ES), scripts as Title (zh_Hant).
    parts.append(p.size() == 4 ? p.left(1).toUpper() + p.mid(1).toLower() : p.toUpper());
  }
  if (pos < text.size() && text.at(pos) == u'.') TakeRun(text, ++pos, IsNamePart);
  if (pos < text.size() && text.at(pos) == u'@') TakeRun(text, ++pos, IsNamePart);
  if (pos != text.size()) return {};
  QStringList out;
  for (qsizetype n = parts.size(); n >= 1; --n) out.append(parts.first(n).join(u'_'));
  return out;
}

QString FindCatalogue(const QString& folder, const QString& program, const QString& code) {
  if (folder.isEmpty()) return {};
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
