#include "common/typedpath.h"

#include "common/pathtools.h"
#include "platform/environment.h"
#include "platform/userfolders.h"

namespace {
bool IsNameChar(QChar c, bool first) {
  return c == QLatin1Char('_') || (c.unicode() < 128 && (c.isLetter() || (!first && c.isDigit())));
}
}  // namespace

QString ExpandTypedPath(const QString& typed) {
  const QString text = typed.trimmed();
  QString result;
  qsizetype pos = 0;
  if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))) {
    result = QString::fromStdString(platform::HomeFolder());
    pos = 1;
  }
  while (pos < text.size()) {
    const QChar c = text[pos];
    if (c == QLatin1Char('$')) {
      const bool braced = pos + 1 < text.size() && text[pos + 1] == QLatin1Char('{');
      qsizetype start = pos + (braced ? 2 : 1), end = start;
      while (end < text.size() && IsNameChar(text[end], end == start)) ++end;
      const bool closed = !braced || (end < text.size() && text[end] == QLatin1Char('}'));
      const QString name = text.mid(start, end - start);
      const auto value = name.isEmpty() || !closed ? std::nullopt : platform::GetEnv(name.toStdString());
      const qsizetype next = end + (braced && closed ? 1 : 0);
      result += value ? QString::fromStdString(*value) : text.mid(pos, next - pos);
      pos = std::max(next, pos + 1);
    } else if (c == QLatin1Char('%')) {
      const qsizetype close = text.indexOf(QLatin1Char('%'), pos + 1);
      if (close < 0) {
        result += text.mid(pos);
        break;
      }
      result += ExpandEnvStr(text.mid(pos, close - pos + 1));
      pos = close + 1;
    } else {
      result += c;
      ++pos;
    }
  }
  return result;
}
