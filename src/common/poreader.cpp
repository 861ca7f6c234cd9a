#include "common/poreader.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cctype>

namespace {

// Entries are collected as raw bytes and decoded once the header has named the charset.
struct RawEntry {
  bool hasContext = false;
  QByteArray context;
  bool hasMsgid = false;
  QByteArray msgid;
  bool plural = false;
  QByteArray msgidPlural;
  QMap<int, QByteArray> msgstr;  // plain msgstr is form 0
  bool hasMsgstr = false;
  bool fuzzy = false;
};

class Parser {
 public:
  explicit Parser(const QByteArray& data) : data_(data) {}

  std::optional<PoCatalogue> Run(QString* error) {
    if (!Parse()) {
      if (error) *error = QStringLiteral("line %1: %2").arg(line_).arg(error_);
      return std::nullopt;
    }
    PoCatalogue out;
    QStringDecoder decoder = DecoderFor(header_);
    auto decode = [&](const QByteArray& b) { return decoder.decode(b); };
    out.header = decode(header_);
    for (const RawEntry& r : raw_) {
      PoEntry e;
      e.hasContext = r.hasContext;
      e.context = decode(r.context);
      e.msgid = decode(r.msgid);
      e.plural = r.plural;
      e.msgidPlural = decode(r.msgidPlural);
      const int forms = r.msgstr.isEmpty() ? 0 : r.msgstr.lastKey() + 1;
      for (int i = 0; i < forms; ++i) e.msgstr.append(decode(r.msgstr.value(i)));
      e.fuzzy = r.fuzzy;
      out.entries.append(e);
    }
    if (decoder.hasError()) {
      if (error) *error = QStringLiteral("text that is not in the catalogue's charset");
      return std::nullopt;
    }
    return out;
  }

 private:
  enum class Field { None, Context, Msgid, MsgidPlural, Msgstr };

  static QStringDecoder DecoderFor(const QByteArray& header) {
    static const QRegularExpression re(QStringLiteral(R"(charset\s*=\s*([A-Za-z0-9_.:-]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QString charset = re.match(QString::fromLatin1(header)).captured(1).toUpper();
    if (charset == u"ISO-8859-1" || charset == u"LATIN1" || charset == u"ISO8859-1")
      return QStringDecoder(QStringDecoder::Latin1);
    // "CHARSET" is the placeholder of a fresh template; ASCII is a subset of UTF-8.
    return QStringDecoder(QStringDecoder::Utf8);
  }

  bool Fail(const char* why) {
    error_ = QString::fromLatin1(why);
    return false;
  }

  // Ends the entry in progress. An entry needs a msgid and a msgstr; a lone comment block
  // (flags without an entry) is dropped.
  bool Finish() {
    if (!cur_.hasMsgid && !cur_.hasContext) {
      cur_ = RawEntry{};
      return true;
    }
    if (!cur_.hasMsgid) return Fail("msgctxt without msgid");
    if (!cur_.hasMsgstr) return Fail("msgid without msgstr");
    if (cur_.msgid.isEmpty() && !cur_.hasContext) {
      if (!haveHeader_) header_ = cur_.msgstr.value(0);
      haveHeader_ = true;
    } else {
      raw_.append(cur_);
    }
    cur_ = RawEntry{};
    field_ = Field::None;
    return true;
  }

  // Reads a quoted string at s, which must be the rest of the line.
  bool Quoted(QByteArrayView s, QByteArray* out) {
    if (s.isEmpty() || s.front() != '"') return Fail("expected a quoted string");
    qsizetype i = 1;
    while (i < s.size()) {
      const char c = s[i];
      if (c == '"') {
        if (i != s.size() - 1) return Fail("text after the closing quote");
        return true;
      }
      if (c != '\\') {
        out->append(c);
        ++i;
        continue;
      }
      if (++i >= s.size()) break;
      const char e = s[i++];
      switch (e) {
        case 'n':
          out->append('\n');
          break;
        case 't':
          out->append('\t');
          break;
        case 'r':
          out->append('\r');
          break;
        case '"':
          out->append('"');
          break;
        case '\\':
          out->append('\\');
          break;
        case '\'':
          out->append('\'');
          break;
        case '?':
          out->append('?');
          break;
        case 'a':
          out->append('\a');
          break;
        case 'b':
          out->append('\b');
          break;
        case 'f':
          out->append('\f');
          break;
        case 'v':
          out->append('\v');
          break;
        case 'x': {
          int v = 0, digits = 0;
          while (digits < 2 && i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) {
            v = v * 16 + QByteArray(1, s[i]).toInt(nullptr, 16);
            ++i;
            ++digits;
          }
          if (digits == 0) return Fail("\\x without hex digits");
          out->append(static_cast<char>(v));
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            int v = e - '0', digits = 1;
            while (digits < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7') {
              v = v * 8 + (s[i] - '0');
              ++i;
              ++digits;
            }
            if (v > 0xFF) return Fail("octal escape out of range");
            out->append(static_cast<char>(v));
            break;
          }
          return Fail("unknown escape");
      }
    }
    return Fail("unterminated string");
  }

  QByteArray* Target() {
    switch (field_) {
      case Field::Context:
        return &cur_.context;
      case Field::Msgid:
        return &cur_.msgid;
      case Field::MsgidPlural:
        return &cur_.msgidPlural;
      case Field::Msgstr:
        return &cur_.msgstr[msgstrIndex_];
      case Field::None:
        return nullptr;
    }
    return nullptr;
  }

  bool Keyword(QByteArrayView line) {
    static const QRegularExpression plural(QStringLiteral(R"(^msgstr\[(\d{1,2})\]$)"));
    qsizetype sp = 0;
    while (sp < line.size() && line[sp] != ' ' && line[sp] != '\t' && line[sp] != '"') ++sp;
    const QByteArrayView word = line.first(sp);
    QByteArrayView rest = line.sliced(sp).trimmed();

    if (word == "msgctxt" || word == "msgid") {
      // A new entry starts; the previous one must have been complete.
      if (cur_.hasMsgstr) {
        if (!Finish()) return false;
      } else if (cur_.hasMsgid) {
        return Fail("msgid without msgstr");
      }
      if (word == "msgctxt") {
        if (cur_.hasContext) return Fail("two msgctxt in one entry");
        cur_.hasContext = true;
        field_ = Field::Context;
      } else {
        cur_.hasMsgid = true;
        field_ = Field::Msgid;
      }
    } else if (word == "msgid_plural") {
      if (!cur_.hasMsgid || cur_.hasMsgstr || cur_.plural) return Fail("misplaced msgid_plural");
      cur_.plural = true;
      field_ = Field::MsgidPlural;
    } else if (word == "msgstr" || word.startsWith("msgstr[")) {
      if (!cur_.hasMsgid) return Fail("msgstr without msgid");
      int index = 0;
      if (word != "msgstr") {
        const auto m = plural.match(QString::fromLatin1(word.data(), word.size()));
        if (!m.hasMatch()) return Fail("malformed msgstr index");
        index = m.captured(1).toInt();
      } else if (cur_.hasMsgstr) {
        return Fail("two msgstr in one entry");
      }
      if (cur_.msgstr.contains(index)) return Fail("repeated msgstr index");
      cur_.hasMsgstr = true;
      msgstrIndex_ = index;
      cur_.msgstr.insert(index, QByteArray());
      field_ = Field::Msgstr;
    } else {
      return Fail("unknown keyword");
    }
    cur_.fuzzy = pendingFuzzy_ || cur_.fuzzy;
    pendingFuzzy_ = false;
    return Quoted(rest, Target());
  }

  bool Parse() {
    QByteArrayView data(data_);
    if (data.startsWith("\xEF\xBB\xBF")) data = data.sliced(3);
    if (data.contains('\0')) return Fail("binary data");
    qsizetype pos = 0;
    while (pos <= data.size()) {
      qsizetype end = data.indexOf('\n', pos);
      if (end < 0) end = data.size();
      ++line_;
      const QByteArrayView line = data.sliced(pos, end - pos).trimmed();
      pos = end + 1;
      if (line.isEmpty()) continue;
      if (line.front() == '#') {
        // A comment block opens the next entry.
        if (cur_.hasMsgstr && !Finish()) return false;
        if (cur_.hasMsgid || cur_.hasContext) return Fail("comment inside an entry");
        if (line.startsWith("#,")) {
          for (const QByteArray& flag : line.sliced(2).toByteArray().split(','))
            if (flag.trimmed() == "fuzzy") pendingFuzzy_ = true;
        }
        field_ = Field::None;  // "#~" obsolete entries and their continuations are skipped whole
        continue;
      }
      if (line.front() == '"') {
        QByteArray* target = Target();
        if (!target) return Fail("string outside an entry");
        if (!Quoted(line, target)) return false;
        continue;
      }
      if (!Keyword(line)) return false;
    }
    return Finish();
  }

  const QByteArray& data_;
  int line_ = 0;
  QString error_;
  RawEntry cur_;
  Field field_ = Field::None;
  int msgstrIndex_ = 0;
  bool pendingFuzzy_ = false;
  bool haveHeader_ = false;
  QByteArray header_;
  QList<RawEntry> raw_;
};

}  // namespace

QString PoCatalogue::HeaderField(const QString& name) const {
  const QString prefix = name + QLatin1Char(':');
  for (const QString& l : header.split(QLatin1Char('\n')))
    if (l.startsWith(prefix, Qt::CaseInsensitive)) return l.mid(prefix.size()).trimmed();
  return {};
}

std::optional<PoCatalogue> ParsePo(const QByteArray& data, QString* error) { return Parser(data).Run(error); }

std::optional<PoCatalogue> ReadPoFile(const QString& path, QString* error) {
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot open %1").arg(path);
    return std::nullopt;
  }
  // Read at most one byte past the limit, so a file that grows meanwhile is refused too.
  const QByteArray data = f.read(kMaxCatalogueBytes + 1);
  if (data.size() > kMaxCatalogueBytes) {
    if (error) *error = QStringLiteral("%1 is larger than a catalogue can be").arg(path);
    return std::nullopt;
  }
  return ParsePo(data, error);
}
