#include "common/pluralforms.h"

#include <QRegularExpression>
#include <QStringView>
#include <cstring>

namespace {

// A recursive-descent evaluator for the C subset that plural rules use: n, decimal numbers,
// ( ), ! * / % + - < <= > >= == != && || and ?:. The expressions are a few dozen characters
// (their length is capped when the rule is read), so they are parsed again at each evaluation
// instead of being compiled. The text is read in place, and nesting deeper than a real rule
// ever needs fails the rule instead of exhausting the stack.
class Evaluator {
 public:
  Evaluator(const QString& text, unsigned long long n) : s_(text), n_(n) {}

  std::optional<unsigned long long> Run() {
    auto v = Ternary();
    SkipSpace();
    if (!v || pos_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  using Value = std::optional<unsigned long long>;

  void SkipSpace() {
    while (pos_ < s_.size() && s_[pos_].isSpace()) ++pos_;
  }
  bool Take(const char* op) {
    if (!Peek(op)) return false;
    pos_ += qsizetype(std::strlen(op));
    return true;
  }
  bool Peek(const char* op) {
    SkipSpace();
    return QStringView(s_).sliced(pos_).startsWith(QLatin1String(op));
  }

  // Counts the nesting of the productions that recurse: ?:, ! and ( ).
  class Nested {
   public:
    explicit Nested(int& depth) : depth_(depth) { ++depth_; }
    ~Nested() { --depth_; }
    bool TooDeep() const { return depth_ > PluralForms::kMaxDepth; }

   private:
    int& depth_;
  };

  Value Ternary() {
    const Nested nested(depth_);
    if (nested.TooDeep()) return std::nullopt;
    Value c = Or();
    if (!c) return c;
    if (!Take("?")) return c;
    Value a = Ternary();
    if (!a || !Take(":")) return std::nullopt;
    Value b = Ternary();
    if (!b) return std::nullopt;
    return *c ? a : b;
  }
  Value Or() {
    Value l = And();
    while (l && Take("||")) {
      Value r = And();
      if (!r) return r;
      l = (*l || *r) ? 1 : 0;
    }
    return l;
  }
  Value And() {
    Value l = Equality();
    while (l && Take("&&")) {
      Value r = Equality();
      if (!r) return r;
      l = (*l && *r) ? 1 : 0;
    }
    return l;
  }
  Value Equality() {
    Value l = Relational();
    while (l) {
      if (Take("==")) {
        Value r = Relational();
        if (!r) return r;
        l = *l == *r;
      } else if (Take("!=")) {
        Value r = Relational();
        if (!r) return r;
        l = *l != *r;
      } else {
        break;
      }
    }
    return l;
  }
  // The two-character operators are tried before their one-character prefixes.
  Value Relational() {
    Value l = Additive();
    while (l) {
      Value r;
      if (Take("<=")) {
        r = Additive();
        if (r) l = *l <= *r;
      } else if (Take(">=")) {
        r = Additive();
        if (r) l = *l >= *r;
      } else if (Take("<")) {
        r = Additive();
        if (r) l = *l < *r;
      } else if (Take(">")) {
        r = Additive();
        if (r) l = *l > *r;
      } else {
        break;
      }
      if (!r) return r;
    }
    return l;
  }
  Value Additive() {
    Value l = Multiplicative();
    while (l) {
      if (Take("+")) {
        Value r = Multiplicative();
        if (!r) return r;
        l = *l + *r;
      } else if (Take("-")) {
        Value r = Multiplicative();
        if (!r) return r;
        l = *l - *r;
      } else {
        break;
      }
    }
    return l;
  }
  Value Multiplicative() {
    Value l = Unary();
    while (l) {
      char op = 0;
      if (Take("*"))
        op = '*';
      else if (Take("/"))
        op = '/';
      else if (Take("%"))
        op = '%';
      else
        break;
      Value r = Unary();
      if (!r) return r;
      if (op != '*' && *r == 0) return std::nullopt;
      l = op == '*' ? *l * *r : op == '/' ? *l / *r : *l % *r;
    }
    return l;
  }
  Value Unary() {
    if (Peek("!=")) return std::nullopt;
    if (Take("!")) {
      const Nested nested(depth_);
      if (nested.TooDeep()) return std::nullopt;
      Value v = Unary();
      if (!v) return v;
      return *v ? 0 : 1;
    }
    return Primary();
  }
  Value Primary() {
    SkipSpace();
    if (Take("(")) {
      Value v = Ternary();
      if (!v || !Take(")")) return std::nullopt;
      return v;
    }
    if (pos_ < s_.size() && s_[pos_] == u'n') {
      ++pos_;
      return n_;
    }
    qsizetype start = pos_;
    unsigned long long v = 0;
    while (pos_ < s_.size() && s_[pos_].isDigit() && pos_ - start < 18) {
      v = v * 10 + static_cast<unsigned long long>(s_[pos_].digitValue());
      ++pos_;
    }
    if (pos_ == start) return std::nullopt;
    return v;
  }

  const QString& s_;
  qsizetype pos_ = 0;
  int depth_ = 0;
  unsigned long long n_;
};

}  // namespace

std::optional<PluralForms> PluralForms::Parse(const QString& headerValue) {
  if (headerValue.size() > kMaxHeaderLength) return std::nullopt;
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*nplurals\s*=\s*(\d{1,2})\s*;\s*plural\s*=\s*([^;]+?)\s*;?\s*$)"));
  const auto m = re.match(headerValue);
  if (!m.hasMatch()) return std::nullopt;
  const int count = m.captured(1).toInt();
  if (count < 1) return std::nullopt;
  PluralForms rule(count, m.captured(2));
  // An expression that does not even evaluate for n = 1 is malformed, not merely unlucky.
  if (!Evaluator(rule.expression_, 1).Run()) return std::nullopt;
  return rule;
}

PluralForms PluralForms::DefaultRule() { return PluralForms(2, QStringLiteral("n != 1")); }

int PluralForms::IndexFor(unsigned long long n) const {
  const auto v = Evaluator(expression_, n).Run();
  if (!v || *v >= static_cast<unsigned long long>(nplurals_)) return -1;
  return static_cast<int>(*v);
}
