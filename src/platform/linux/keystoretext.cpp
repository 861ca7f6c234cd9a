#include "platform/linux/keystoretext.h"

#include <cstdio>

namespace platform::keystore {

namespace {

constexpr char kHeader[] = "SorvaneKeyStore 1";
const char kHex[] = "0123456789abcdef";

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at line[pos]; pos ends after the closing quote. False when malformed.
bool Unquote(std::string_view line, std::size_t& pos, std::string& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  out.clear();
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++pos >= line.size()) return false;
    switch (line[pos]) {
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        if (pos + 2 >= line.size()) return false;
        const int hi = HexDigit(line[pos + 1]), lo = HexDigit(line[pos + 2]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi * 16 + lo);
        pos += 2;
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

bool ParseValueLine(std::string_view line, Value& v) {
  std::size_t pos = 0;
  if (!Unquote(line, pos, v.name) || pos >= line.size() || line[pos] != '=') return false;
  const std::size_t colon = line.find(':', ++pos);
  if (colon == std::string_view::npos) return false;
  const std::string_view type = line.substr(pos, colon - pos);
  std::size_t data = colon + 1;
  if (type == "sz" || type == "expand_sz") {
    v.type = type == "sz" ? RegDataType::String : RegDataType::ExpandString;
    return Unquote(line, data, v.data) && data == line.size();
  }
  const std::string_view rest = line.substr(data);
  if (type == "dword") {
    if (rest.empty() || rest.size() > 8) return false;
    v.number = 0;
    for (char c : rest) {
      const int d = HexDigit(c);
      if (d < 0) return false;
      v.number = v.number * 16 + std::uint32_t(d);
    }
    v.type = RegDataType::Integer;
    return true;
  }
  if (type == "binary") {
    if (rest.size() % 2) return false;
    v.data.clear();
    for (std::size_t i = 0; i < rest.size(); i += 2) {
      const int hi = HexDigit(rest[i]), lo = HexDigit(rest[i + 1]);
      if (hi < 0 || lo < 0) return false;
      v.data += char(hi * 16 + lo);
    }
    v.type = RegDataType::Binary;
    return true;
  }
  return false;
}

// Keeps the stored spelling but drops empty names, as opening a key does.
std::string CleanKeyPath(std::string_view path) {
  std::string clean;
  std::size_t s = 0;
  while (s <= path.size()) {
    std::size_t e = path.find('\\', s);
    if (e == std::string_view::npos) e = path.size();
    if (e > s) {
      if (!clean.empty()) clean += '\\';
      clean += path.substr(s, e - s);
    }
    s = e + 1;
  }
  return clean;
}

}  // namespace

std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = AsciiLower(c);
  return folded;
}

const Value* Key::Find(const std::string& name) const {
  const auto it = index_.find(FoldName(name));
  return it == index_.end() ? nullptr : &values_[it->second];
}

void Key::Put(Value value, bool keepStoredSpelling) {
  const auto [it, added] = index_.try_emplace(FoldName(value.name), values_.size());
  if (added) {
    values_.push_back(std::move(value));
    return;
  }
  Value& old = values_[it->second];
  if (keepStoredSpelling) value.name = std::move(old.name);
  old = std::move(value);
}

bool Key::Erase(const std::string& name) {
  const auto it = index_.find(FoldName(name));
  if (it == index_.end()) return false;
  const std::size_t at = it->second;
  index_.erase(it);
  values_.erase(values_.begin() + std::ptrdiff_t(at));
  for (auto& [folded, position] : index_)
    if (position > at) --position;
  return true;
}

Store::Store() { Ensure(std::string()); }

const Key* Store::Find(const std::string& path) const {
  const auto it = index_.find(FoldName(path));
  return it == index_.end() ? nullptr : &keys_[it->second];
}

Key* Store::Find(const std::string& path) {
  const auto it = index_.find(FoldName(path));
  return it == index_.end() ? nullptr : &keys_[it->second];
}

Key& Store::Ensure(const std::string& path) {
  if (Key* k = Find(path)) return *k;
  if (!path.empty()) {
    const std::size_t slash = path.rfind('\\');
    Ensure(slash == std::string::npos ? std::string() : path.substr(0, slash));
  }
  index_.emplace(FoldName(path), keys_.size());
  keys_.emplace_back(path);
  return keys_.back();
}

bool Store::EraseTree(const std::string& path) {
  const std::string folded = FoldName(path);
  std::vector<Key> kept;
  bool existed = false;
  for (Key& k : keys_) {
    if (FoldName(k.Path()) == folded || IsBelow(k.Path(), path))
      existed = true;
    else
      kept.push_back(std::move(k));
  }
  keys_ = std::move(kept);
  index_.clear();
  for (std::size_t i = 0; i < keys_.size(); ++i) index_.emplace(FoldName(keys_[i].Path()), i);
  return existed;
}

bool IsBelow(const std::string& path, const std::string& parent) {
  if (parent.empty()) return !path.empty();
  return path.size() > parent.size() + 1 && path[parent.size()] == '\\' &&
         FoldName(std::string_view(path).substr(0, parent.size())) == FoldName(parent);
}

bool ValidKeyPath(const std::string& path) {
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

Store Parse(std::string_view text) {
  Store store;
  Key* current = store.Find(std::string());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line == kHeader) continue;
    if (line[0] == '[' && line.back() == ']') {
      const std::string path(line.substr(1, line.size() - 2));
      // Values below a key we cannot name are dropped with it.
      current = ValidKeyPath(path) ? &store.Ensure(CleanKeyPath(path)) : nullptr;
      continue;
    }
    Value v;
    if (!current || !ParseValueLine(line, v)) continue;  // a damaged line is dropped, the rest kept
    current->Put(std::move(v), false);  // the last of a name given twice counts, spelling and all
  }
  return store;
}

std::string Format(const Store& store) {
  std::string out = std::string(kHeader) + "\n";
  for (const Key& k : store.Keys()) {
    out += "\n[" + k.Path() + "]\n";
    for (const Value& v : k.Values()) {
      out += Quote(v.name) + "=";
      switch (v.type) {
        case RegDataType::String:
          out += "sz:" + Quote(v.data);
          break;
        case RegDataType::ExpandString:
          out += "expand_sz:" + Quote(v.data);
          break;
        case RegDataType::Integer: {
          char buf[9];
          std::snprintf(buf, sizeof buf, "%08x", unsigned(v.number));
          out += std::string("dword:") + buf;
          break;
        }
        case RegDataType::Binary:
          out += "binary:";
          for (unsigned char c : v.data) {
            out += kHex[c >> 4];
            out += kHex[c & 15];
          }
          break;
        case RegDataType::None:
          break;
      }
      out += "\n";
    }
  }
  return out;
}

}  // namespace platform::keystore
