#include "common/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashSeed>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <optional>

#include "common/errors.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

QByteArrayView TrimmedStart(QByteArrayView v) {
  while (!v.isEmpty() && IsBlank(v.front())) v = v.sliced(1);
  return v;
}

QByteArrayView Trimmed(QByteArrayView v) {
  v = TrimmedStart(v);
  while (!v.isEmpty() && IsBlank(v.back())) v.chop(1);
  return v;
}

QByteArrayView WithoutCr(QByteArrayView v) { return v.endsWith('\r') ? v.chopped(1) : v; }

// The name inside "[name]", or nothing when the line is no section header.
std::optional<QByteArrayView> HeaderName(QByteArrayView line) {
  const QByteArrayView t = Trimmed(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
  return Trimmed(t.sliced(1, t.size() - 2));
}

// A "key=value" line: the key and the value, or nothing for comments and other lines.
struct KeyLine {
  QByteArrayView name;
  QByteArrayView value;
};
std::optional<KeyLine> ParseKeyLine(QByteArrayView line) {
  const QByteArrayView t = TrimmedStart(WithoutCr(line));
  if (t.isEmpty() || t.front() == ';' || t.front() == '#' || HeaderName(t)) return std::nullopt;
  const qsizetype eq = t.indexOf('=');
  if (eq <= 0) return std::nullopt;
  return KeyLine{Trimmed(t.first(eq)), TrimmedStart(t.sliced(eq + 1))};
}

size_t NameHash(const QString& name) { return qHash(name.toCaseFolded(), QHashSeed::globalSeed()); }

// A key name to compare stored names with; plain ASCII names, by far the usual ones, are
// compared as bytes without decoding.
class KeyName {
 public:
  explicit KeyName(const QString& name) : name_(name), utf8_(name.toUtf8()), ascii_(IsAscii(utf8_)) {}
  bool Matches(QByteArrayView stored) const {
    if (ascii_ && IsAscii(stored))
      return stored.size() == utf8_.size() && stored.compare(utf8_, Qt::CaseInsensitive) == 0;
    return QString::fromUtf8(stored).compare(name_, Qt::CaseInsensitive) == 0;
  }

 private:
  static bool IsAscii(QByteArrayView v) {
    return std::all_of(v.begin(), v.end(), [](char c) { return uchar(c) < 0x80; });
  }
  const QString& name_;
  QByteArray utf8_;
  bool ascii_;
};

QByteArray Sanitised(const QString& value) {
  QString v = value;
  v.replace(QLatin1String("\r\n"), QLatin1String(" "));
  v.replace(QLatin1Char('\r'), QLatin1Char(' '));
  v.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return v.toUtf8();
}

}  // namespace

TIniFile::TIniFile(const QString& FileName) : fileName_(FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) return;  // missing or unreadable: an empty document
  // Sized by the file, so that a small file does not cost a buffer of the largest size.
  const qint64 size = file.size();
  text_ = file.read(size > 0 && size < kMaxFileSize ? size : kMaxFileSize);
  truncated_ = !file.atEnd();
  // A byte-order mark is not ours to keep; nor a second one, which would be dropped the next
  // time and change what the first line is.
  qsizetype marks = 0;
  while (QByteArrayView(text_).sliced(marks).startsWith("\xEF\xBB\xBF")) marks += 3;
  text_.remove(0, marks);
  if (text_.isEmpty()) return;
  // The last line break ends a line, it does not start one.
  const qsizetype last = text_.endsWith('\n') ? text_.size() - 1 : text_.size();
  const qsizetype firstBreak = text_.indexOf('\n');
  crlf_ = firstBreak < 0 ? text_.endsWith('\r') : firstBreak > 0 && text_.at(firstBreak - 1) == '\r';
  qint32 open = -1;  // the section being read
  QString openName;
  for (qsizetype start = 0;;) {
    qsizetype end = text_.indexOf('\n', start);
    if (end < 0 || end > last) end = last;
    const LineRef line{quint32(start), quint32(end - start)};
    const auto index = quint32(lines_.size());
    lines_.push_back(line);
    if (const auto name = HeaderName(WithoutCr(Bytes(line)))) {
      if (open >= 0) AddSection(openName, quint32(open), index);
      openName = QString::fromUtf8(*name);
      open = qint32(index);
    }
    if (end >= last) break;
    start = end + 1;
  }
  if (open >= 0) AddSection(openName, quint32(open), quint32(lines_.size()));
  // Sections were added with their header as anchor; the anchor is their last key.
  for (Section& s : sections_)
    for (quint32 i = s.header + 1; i < s.end; ++i)
      if (ParseKeyLine(Bytes(lines_[i]))) s.anchor = i;
}

QByteArrayView TIniFile::Bytes(const LineRef& line) const {
  return QByteArrayView(text_).sliced(line.start, line.length);
}

TIniFile::LineRef TIniFile::Append(const QByteArray& bytes) {
  const LineRef line{quint32(text_.size()), quint32(bytes.size())};
  text_ += bytes;
  return line;
}

void TIniFile::AddSection(const QString& name, quint32 header, quint32 end) {
  const auto index = qint32(sections_.size());
  sections_.push_back(Section{header, end, header, -1, -1, false});
  Chain& chain = byName_[NameHash(name)];
  if (chain.last >= 0)
    sections_[chain.last].nextSame = index;
  else
    chain.first = index;
  chain.last = index;
}

QString TIniFile::SectionName(const Section& section) const {
  return QString::fromUtf8(HeaderName(WithoutCr(Bytes(lines_[section.header]))).value_or(QByteArrayView()));
}

bool TIniFile::IsSection(qsizetype index, const QString& name) const {
  return SectionName(sections_[index]).compare(name, Qt::CaseInsensitive) == 0;
}

qint32 TIniFile::FindSection(const QString& Section) const {
  const auto it = byName_.constFind(NameHash(Section));
  if (it == byName_.constEnd()) return -1;
  for (qint32 s = it->first; s >= 0; s = sections_[s].nextSame)
    if (!sections_[s].erased && IsSection(s, Section)) return s;
  return -1;
}

// Every key line of the sections of that name, in file order: a section's own lines up to its
// anchor, then those added after it.
template <typename Visit>
void TIniFile::ForEachKeyLine(const QString& Section, Visit visit) const {
  for (qint32 s = FindSection(Section); s >= 0; s = sections_[s].nextSame) {
    const struct Section& section = sections_[s];
    if (section.erased || !IsSection(s, Section)) continue;
    for (quint32 i = section.header + 1; i <= section.anchor && i < section.end; ++i)
      if (const auto key = ParseKeyLine(Bytes(lines_[i])))
        if (!visit(lines_[i], key->name, key->value)) return;
    if (section.added >= 0)
      for (const LineRef& line : added_[section.added])
        if (const auto key = ParseKeyLine(Bytes(line)))
          if (!visit(line, key->name, key->value)) return;
  }
}

const TIniFile::LineRef* TIniFile::FindKey(const QString& Section, const QString& Ident) const {
  const LineRef* found = nullptr;
  const KeyName ident(Ident);
  ForEachKeyLine(Section, [&](const LineRef& line, QByteArrayView name, QByteArrayView) {
    if (ident.Matches(name)) found = &line;
    return found == nullptr;
  });
  return found;
}

bool TIniFile::SectionExists(const QString& Section) const { return FindSection(Section) >= 0; }

bool TIniFile::ValueExists(const QString& Section, const QString& Ident) const {
  return FindKey(Section, Ident) != nullptr;
}

QStringList TIniFile::ReadSections() const {
  QStringList names;
  for (qsizetype s = 0; s < qsizetype(sections_.size()); ++s) {
    const QString name = SectionName(sections_[s]);
    if (FindSection(name) == s) names.append(name);
  }
  return names;
}

QStringList TIniFile::ReadSection(const QString& Section) const {
  QStringList keys;
  QSet<QString> seen;
  ForEachKeyLine(Section, [&](const LineRef&, QByteArrayView name, QByteArrayView) {
    const QString key = QString::fromUtf8(name);
    const QString folded = key.toCaseFolded();
    if (!seen.contains(folded)) {
      seen.insert(folded);
      keys.append(key);
    }
    return true;
  });
  return keys;
}

QList<QPair<QString, QString>> TIniFile::ReadSectionValues(const QString& Section) const {
  QList<QPair<QString, QString>> values;
  ForEachKeyLine(Section, [&](const LineRef&, QByteArrayView name, QByteArrayView value) {
    values.append({QString::fromUtf8(name), QString::fromUtf8(value)});
    return true;
  });
  return values;
}

QString TIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const {
  const LineRef* line = FindKey(Section, Ident);
  return line ? QString::fromUtf8(ParseKeyLine(Bytes(*line))->value) : Default;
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

bool TIniFile::EndsInBlankLine() const {
  if (lines_.empty()) return true;  // nothing to keep apart
  const Section* last = sections_.empty() ? nullptr : &sections_.back();
  if (last && last->anchor + 1 == lines_.size() && last->added >= 0) return false;
  return Trimmed(Bytes(lines_.back())).isEmpty();
}

void TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
  const QByteArray value = Sanitised(Value);
  if (const LineRef* found = FindKey(Section, Ident)) {
    // Keep the spelling the file has.
    const QByteArray name = ParseKeyLine(Bytes(*found))->name.toByteArray();
    *const_cast<LineRef*>(found) = Append(name + '=' + value);
    return;
  }
  const LineRef line = Append(Ident.toUtf8() + '=' + value);
  qint32 section = FindSection(Section);
  if (section < 0) {
    if (!EndsInBlankLine()) lines_.push_back(Append(QByteArray()));
    const auto header = quint32(lines_.size());
    lines_.push_back(Append('[' + Section.toUtf8() + ']'));
    AddSection(Section, header, header + 1);
    section = qint32(sections_.size() - 1);
  }
  // After the last key of the section, so that the blank line before the next section stays.
  struct Section& s = sections_[section];
  if (s.added < 0) {
    s.added = qint32(added_.size());
    added_.emplace_back();
  }
  added_[s.added].push_back(line);
}

void TIniFile::WriteInteger(const QString& Section, const QString& Ident, qint32 Value) {
  WriteString(Section, Ident, QString::number(Value));
}

void TIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
  WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::EraseSection(const QString& Section) {
  for (qint32 s = FindSection(Section); s >= 0; s = FindSection(Section)) sections_[s].erased = true;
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
  // The keys added to each section, by the line they follow.
  std::vector<std::pair<quint32, qint32>> inserts;
  std::vector<bool> dropped(lines_.size(), false);
  for (const Section& s : sections_) {
    if (s.erased) {
      for (quint32 i = s.header; i < s.end && i < lines_.size(); ++i) dropped[i] = true;
      continue;
    }
    if (s.added >= 0) inserts.emplace_back(s.anchor, s.added);
  }
  std::sort(inserts.begin(), inserts.end());
  QByteArray data;
  data.reserve(text_.size() + qsizetype(lines_.size()) * (crlf_ ? 2 : 1));
  const auto put = [&](const LineRef& line) {
    const QByteArrayView bytes = Bytes(line);
    data += bytes;
    if (crlf_ && !bytes.endsWith('\r')) data += '\r';
    data += '\n';
  };
  auto next = inserts.cbegin();
  for (quint32 i = 0; i < lines_.size(); ++i) {
    if (!dropped[i]) put(lines_[i]);
    for (; next != inserts.cend() && next->first == i; ++next)
      for (const LineRef& line : added_[next->second]) put(line);
  }
  QSaveFile file(fileName_);
  if (!file.open(QIODevice::WriteOnly)) fail(file.errorString());
  // A short write (a full disk) must not be committed: QSaveFile's commit alone can report
  // success over a failed flush and put a cut-off file in place of the whole one.
  if (file.write(data) != data.size() || !file.flush()) {
    const QString why = file.errorString();
    file.cancelWriting();
    fail(why);
  }
  if (!file.commit()) fail(file.errorString());
}
