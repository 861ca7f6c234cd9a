#include "common/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <algorithm>

#include "common/errors.h"

namespace {
enum Kind { kOther = 0, kSection = 1, kKey = 2 };

QString Sanitised(const QString& value) {
  QString v = value;
  v.replace(QLatin1String("\r\n"), QLatin1String(" "));
  v.replace(QLatin1Char('\r'), QLatin1Char(' '));
  v.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return v;
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
}  // namespace

TIniFile::TIniFile(const QString& FileName) : fileName_(FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) return;  // missing or unreadable: an empty document
  QByteArray data = file.read(kMaxFileSize);
  truncated_ = !file.atEnd();
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);  // a byte-order mark is not ours to keep
  if (data.isEmpty()) return;
  if (data.endsWith('\n')) data.chop(1);  // the last line break ends a line, it does not start one
  const qsizetype firstBreak = data.indexOf('\n');
  crlf_ = firstBreak < 0 ? data.endsWith('\r') : firstBreak > 0 && data.at(firstBreak - 1) == '\r';
  for (const QByteArray& raw : data.split('\n')) {
    Line line;
    line.raw = raw;
    const QString text = QString::fromUtf8(raw.endsWith('\r') ? raw.chopped(1) : raw).trimmed();
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
      line.kind = kSection;
      line.name = text.mid(1, text.size() - 2).trimmed();
    } else if (!text.startsWith(QLatin1Char(';')) && !text.startsWith(QLatin1Char('#'))) {
      const qsizetype eq = text.indexOf(QLatin1Char('='));
      if (eq > 0) {
        line.kind = kKey;
        line.name = text.left(eq).trimmed();
        line.value = text.mid(eq + 1).trimmed();
      }
    }
    if (line.kind == kSection) sections_[line.name.toCaseFolded()].append(int(lines_.size()));
    lines_.append(line);
  }
}

int TIniFile::FindSection(const QString& Section) const {
  const auto it = sections_.constFind(Section.toCaseFolded());
  return it == sections_.constEnd() ? -1 : it->first();
}

// Keeps the section index right; a damaged file may hold very many sections, so look-ups must
// not walk the whole document.
void TIniFile::InsertLine(int at, const Line& line) {
  lines_.insert(at, line);
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    for (int& header : it.value())
      if (header >= at) ++header;
  if (line.kind == kSection) {
    QList<int>& headers = sections_[line.name.toCaseFolded()];
    headers.insert(std::lower_bound(headers.begin(), headers.end(), at), at);
  }
}

int TIniFile::FindKey(const QString& Section, const QString& Ident) const {
  const auto it = sections_.constFind(Section.toCaseFolded());
  if (it == sections_.constEnd()) return -1;
  for (int header : *it)
    for (int i = header + 1; i < lines_.size() && lines_[i].kind != kSection; ++i)
      if (lines_[i].kind == kKey && SameName(lines_[i].name, Ident)) return i;
  return -1;
}

bool TIniFile::SectionExists(const QString& Section) const { return FindSection(Section) >= 0; }

bool TIniFile::ValueExists(const QString& Section, const QString& Ident) const {
  return FindKey(Section, Ident) >= 0;
}

QStringList TIniFile::ReadSections() const {
  QStringList names;
  for (int i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == kSection && FindSection(lines_[i].name) == i) names.append(lines_[i].name);
  return names;
}

QStringList TIniFile::ReadSection(const QString& Section) const {
  QStringList keys;
  QSet<QString> seen;
  const auto it = sections_.constFind(Section.toCaseFolded());
  if (it == sections_.constEnd()) return keys;
  for (int header : *it)
    for (int i = header + 1; i < lines_.size() && lines_[i].kind != kSection; ++i)
      if (lines_[i].kind == kKey && !seen.contains(lines_[i].name.toCaseFolded())) {
        seen.insert(lines_[i].name.toCaseFolded());
        keys.append(lines_[i].name);
      }
  return keys;
}

QString TIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const {
  const int i = FindKey(Section, Ident);
  return i < 0 ? Default : lines_[i].value;
}

qint32 TIniFile::ReadInteger(const QString& Section, const QString& Ident, qint32 Default) const {
  const QString text = ReadString(Section, Ident, QString());
  bool ok = false;
  const qint32 value = text.toInt(&ok, 10);
  return ok ? value : Default;
}

bool TIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const {
  const QString text = ReadString(Section, Ident, QString());
  if (text.isEmpty()) return Default;
  return text.at(0) == QLatin1Char('1');
}

void TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
  Line line;
  line.kind = kKey;
  line.name = Ident;
  line.value = Sanitised(Value).trimmed();
  line.raw = (Ident + QLatin1Char('=') + line.value).toUtf8();
  const int key = FindKey(Section, Ident);
  if (key >= 0) {
    line.name = lines_[key].name;  // keep the spelling the file has
    line.raw = (line.name + QLatin1Char('=') + line.value).toUtf8();
    lines_[key] = line;
    return;
  }
  const int section = FindSection(Section);
  if (section < 0) {
    if (!lines_.isEmpty() && !lines_.last().raw.trimmed().isEmpty()) lines_.append(Line{});
    Line header;
    header.kind = kSection;
    header.name = Section;
    header.raw = (QLatin1Char('[') + Section + QLatin1Char(']')).toUtf8();
    InsertLine(int(lines_.size()), header);
    lines_.append(line);
    return;
  }
  // After the last key of the section, so that the blank line before the next section stays.
  int insertAt = section + 1;
  for (int i = section + 1; i < lines_.size() && lines_[i].kind != kSection; ++i)
    if (lines_[i].kind == kKey) insertAt = i + 1;
  InsertLine(insertAt, line);
}

void TIniFile::WriteInteger(const QString& Section, const QString& Ident, qint32 Value) {
  WriteString(Section, Ident, QString::number(Value));
}

void TIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
  WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::UpdateFile() {
  const auto fail = [this](const QString& reason) {
    throw EFileError(QCoreApplication::translate("unittools", "No se puede escribir el archivo \"%1\": %2")
                         .arg(QDir::toNativeSeparators(fileName_), reason));
  };
  if (truncated_) fail(QCoreApplication::translate("unittools", "el archivo es demasiado grande"));
  const QFileInfo info(fileName_);
  if (!QDir().mkpath(info.absolutePath()))
    fail(QCoreApplication::translate("unittools", "no se puede crear la carpeta"));
  QByteArray data;
  for (const Line& line : lines_) {
    data += line.raw;
    if (crlf_ && !line.raw.endsWith('\r')) data += '\r';
    data += '\n';
  }
  QSaveFile file(fileName_);
  if (!file.open(QIODevice::WriteOnly)) fail(file.errorString());
  file.write(data);
  if (!file.commit()) fail(file.errorString());
}
