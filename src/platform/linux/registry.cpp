#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/userfolders.h"

namespace platform {

namespace {

constexpr char kHeader[] = "SorvaneKeyStore 1";

struct Value {
  std::string name;
  RegDataType type = RegDataType::None;
  std::string data;  // text or bytes
  std::uint32_t number = 0;
};

struct Key {
  std::string path;  // from the root, "\" between names; "" is the root
  std::vector<Value> values;
};

struct Store {
  std::vector<Key> keys;
};

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Whether path lies strictly below parent.
bool IsBelow(const std::string& path, const std::string& parent) {
  if (parent.empty()) return !path.empty();
  return path.size() > parent.size() + 1 && path[parent.size()] == '\\' &&
         SameName(path.substr(0, parent.size()), parent);
}

Key* FindKey(Store& store, const std::string& path) {
  for (Key& k : store.keys)
    if (SameName(k.path, path)) return &k;
  return nullptr;
}

Value* FindValue(Key& key, const std::string& name) {
  for (Value& v : key.values)
    if (SameName(v.name, name)) return &v;
  return nullptr;
}

// Adds the key and every missing parent; returns the key.
Key& EnsureKey(Store& store, const std::string& path) {
  if (Key* k = FindKey(store, path)) return *k;
  if (!path.empty()) {
    const std::size_t slash = path.rfind('\\');
    EnsureKey(store, slash == std::string::npos ? std::string() : path.substr(0, slash));
  }
  store.keys.push_back(Key{path, {}});
  return store.keys.back();
}

// ---- text form -------------------------------------------------------------------------------

const char kHex[] = "0123456789abcdef";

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
bool Unquote(const std::string& line, std::size_t& pos, std::string& out) {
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

bool ParseValueLine(const std::string& line, Value& v) {
  std::size_t pos = 0;
  if (!Unquote(line, pos, v.name) || pos >= line.size() || line[pos] != '=') return false;
  const std::size_t colon = line.find(':', ++pos);
  if (colon == std::string::npos) return false;
  const std::string type = line.substr(pos, colon - pos);
  std::size_t data = colon + 1;
  if (type == "sz" || type == "expand_sz") {
    v.type = type == "sz" ? RegDataType::String : RegDataType::ExpandString;
    return Unquote(line, data, v.data) && data == line.size();
  }
  const std::string rest = line.substr(data);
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

bool ValidKeyPath(const std::string& path) {
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f) return false;  // would break the line form
  return true;
}

Store Parse(const std::string& text) {
  Store store;
  Key* current = &EnsureKey(store, "");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line == kHeader) continue;
    if (line[0] == '[' && line.back() == ']') {
      const std::string path = line.substr(1, line.size() - 2);
      if (!ValidKeyPath(path)) {
        current = nullptr;  // values below a key we cannot name are dropped with it
        continue;
      }
      // Keep the stored spelling but drop empty names as OpenKey does.
      std::string clean;
      std::size_t s = 0;
      while (s <= path.size()) {
        std::size_t e = path.find('\\', s);
        if (e == std::string::npos) e = path.size();
        if (e > s) clean += (clean.empty() ? "" : "\\") + path.substr(s, e - s);
        s = e + 1;
      }
      current = &EnsureKey(store, clean);
      continue;
    }
    Value v;
    if (!current || !ParseValueLine(line, v)) continue;  // a damaged line is dropped, the rest kept
    if (Value* old = FindValue(*current, v.name))
      *old = v;
    else
      current->values.push_back(v);
  }
  return store;
}

std::string Format(const Store& store) {
  std::string out = std::string(kHeader) + "\n";
  for (const Key& k : store.keys) {
    out += "\n[" + k.path + "]\n";
    for (const Value& v : k.values) {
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

// ---- files -----------------------------------------------------------------------------------

std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

Store LoadStore(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Parse("");
    throw RegistryError(ErrnoText("cannot read the key store", path));
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > off_t(kMaxStoreFileSize)) {
    ::close(fd);
    throw RegistryError("the key store " + path + " is not a readable file of a sane size");
  }
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      throw RegistryError(ErrnoText("cannot read the key store", path));
    }
    if (n == 0) break;
    text.append(buf, std::size_t(n));
    if (text.size() > kMaxStoreFileSize) {  // the file grew while we read it
      ::close(fd);
      throw RegistryError("the key store " + path + " is too large");
    }
  }
  ::close(fd);
  return Parse(text);
}

void MakeFolders(const std::string& folder, mode_t mode) {
  if (folder.empty()) return;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return;
  MakeFolders(FolderOf(folder), mode);
  if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
    throw RegistryError(ErrnoText("cannot create the folder", folder));
}

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// The whole file goes to a temporary name in the same folder, is flushed, then renamed over
// the old one, so that a crash leaves the old or the new store, never a mix.
void SaveStore(const std::string& path, const Store& store, mode_t mode) {
  const std::string data = Format(store);
  std::string temp = path + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw RegistryError(ErrnoText("cannot write the key store", path));
  const bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
  const int savedErrno = errno;
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    if (ok) errno = savedErrno;
    const std::string message = ErrnoText("cannot write the key store", path);
    ::unlink(temp.c_str());
    throw RegistryError(message);
  }
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);  // makes the rename itself durable
    ::close(dir);
  }
}

// Read, change and write the store while holding a lock beside it, so that two programs
// writing at once (the installer and Sorvane) do not lose each other's changes.
void ModifyStore(RegRoot root, const std::function<void(Store&)>& change) {
  const std::string path = Registry::StoreFilePath(root);
  const mode_t fileMode = root == RegRoot::CurrentUser ? 0600 : 0644;
  MakeFolders(FolderOf(path), root == RegRoot::CurrentUser ? 0700 : 0755);
  const int lock = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, fileMode);
  if (lock < 0) throw RegistryError(ErrnoText("cannot lock the key store", path));
  while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  try {
    Store store = LoadStore(path);
    change(store);
    SaveStore(path, store, fileMode);
  } catch (...) {
    ::close(lock);
    throw;
  }
  ::close(lock);  // releases the lock
}

const char* TypeName(RegDataType t) {
  switch (t) {
    case RegDataType::String:
      return "string";
    case RegDataType::ExpandString:
      return "expandable string";
    case RegDataType::Integer:
      return "32-bit number";
    case RegDataType::Binary:
      return "binary";
    case RegDataType::None:
      break;
  }
  return "missing";
}

}  // namespace

Registry::Registry(RegRoot root) : root_(root) {}

std::string Registry::StoreFilePath(RegRoot root) {
  if (root == RegRoot::CurrentUser) return ConfigHomeFolder() + "/registry/HKEY_CURRENT_USER.reg";
  return FirstConfigDirFolder() + "/registry/HKEY_LOCAL_MACHINE.reg";
}

std::string Registry::Resolve(const std::string& key) const {
  std::string path = (!key.empty() && key[0] == '\\') ? std::string() : current_;
  std::size_t s = 0;
  while (s <= key.size()) {
    std::size_t e = key.find('\\', s);
    if (e == std::string::npos) e = key.size();
    if (e > s) path += (path.empty() ? "" : "\\") + key.substr(s, e - s);
    s = e + 1;
  }
  return path;
}

void Registry::RequireOpenKey() const {
  if (!open_) throw RegistryError("no key is open");
}

void Registry::RequireWritable() const {
  RequireOpenKey();
  if (readOnly_) throw RegistryError("the key " + current_ + " is open for reading only");
}

bool Registry::OpenKey(const std::string& key, bool canCreate) {
  const std::string path = Resolve(key);
  if (!ValidKeyPath(path)) return false;
  try {
    Store store = LoadStore(StoreFilePath(root_));
    if (!FindKey(store, path)) {
      if (!canCreate) return false;
      ModifyStore(root_, [&](Store& s) { EnsureKey(s, path); });
    }
  } catch (const RegistryError&) {
    return false;
  }
  open_ = true;
  readOnly_ = false;
  current_ = path;
  return true;
}

bool Registry::OpenKeyReadOnly(const std::string& key) {
  if (!OpenKey(key, false)) return false;
  readOnly_ = true;
  return true;
}

void Registry::CloseKey() {
  open_ = false;
  readOnly_ = false;
  current_.clear();
}

bool Registry::KeyExists(const std::string& key) {
  const std::string path = Resolve(key);
  Store store = LoadStore(StoreFilePath(root_));
  return FindKey(store, path) != nullptr;
}

bool Registry::CreateKey(const std::string& key) {
  const std::string path = Resolve(key);
  if (!ValidKeyPath(path)) return false;
  ModifyStore(root_, [&](Store& s) { EnsureKey(s, path); });
  return true;
}

bool Registry::DeleteKey(const std::string& key) {
  const std::string path = Resolve(key);
  if (path.empty()) return false;  // the root itself stays
  bool existed = false;
  ModifyStore(root_, [&](Store& s) {
    std::vector<Key> kept;
    for (Key& k : s.keys) {
      if (SameName(k.path, path) || IsBelow(k.path, path))
        existed = true;
      else
        kept.push_back(std::move(k));
    }
    s.keys = std::move(kept);
  });
  return existed;
}

bool Registry::ValueExists(const std::string& name) { return GetDataType(name) != RegDataType::None; }

RegDataType Registry::GetDataType(const std::string& name) {
  if (!open_) return RegDataType::None;
  Store store = LoadStore(StoreFilePath(root_));
  Key* k = FindKey(store, current_);
  Value* v = k ? FindValue(*k, name) : nullptr;
  return v ? v->type : RegDataType::None;
}

std::vector<std::string> Registry::GetValueNames() {
  std::vector<std::string> names;
  if (!open_) return names;
  Store store = LoadStore(StoreFilePath(root_));
  if (Key* k = FindKey(store, current_))
    for (const Value& v : k->values) names.push_back(v.name);
  return names;
}

std::vector<std::string> Registry::GetKeyNames() {
  std::vector<std::string> names;
  if (!open_) return names;
  Store store = LoadStore(StoreFilePath(root_));
  const std::size_t skip = current_.empty() ? 0 : current_.size() + 1;
  for (const Key& k : store.keys)
    if (IsBelow(k.path, current_) && k.path.find('\\', skip) == std::string::npos)
      names.push_back(k.path.substr(skip));
  return names;
}

namespace {
Value ReadTyped(RegRoot root, const std::string& keyPath, const std::string& name,
                std::initializer_list<RegDataType> accepted) {
  Store store = LoadStore(Registry::StoreFilePath(root));
  Key* k = FindKey(store, keyPath);
  Value* v = k ? FindValue(*k, name) : nullptr;
  if (!v) throw RegistryError("the value \"" + name + "\" does not exist");
  for (RegDataType t : accepted)
    if (v->type == t) return *v;
  throw RegistryError("the value \"" + name + "\" is a " + TypeName(v->type) + ", not a " +
                      TypeName(*accepted.begin()));
}
}  // namespace

std::string Registry::ReadString(const std::string& name) {
  RequireOpenKey();
  return ReadTyped(root_, current_, name, {RegDataType::String, RegDataType::ExpandString}).data;
}

std::int32_t Registry::ReadInteger(const std::string& name) {
  RequireOpenKey();
  return std::int32_t(ReadTyped(root_, current_, name, {RegDataType::Integer}).number);
}

bool Registry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

std::vector<std::uint8_t> Registry::ReadBinaryData(const std::string& name) {
  RequireOpenKey();
  const std::string data = ReadTyped(root_, current_, name, {RegDataType::Binary}).data;
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

namespace {
void PutValue(Key& k, Value value) {
  if (Value* old = FindValue(k, value.name)) {
    value.name = old->name;  // keeps the stored spelling
    *old = std::move(value);
  } else {
    k.values.push_back(std::move(value));
  }
}

void WriteValue(RegRoot root, const std::string& keyPath, Value value) {
  ModifyStore(root, [&](Store& s) { PutValue(EnsureKey(s, keyPath), value); });
}
}  // namespace

void Registry::WriteValues(const std::vector<RegValue>& values) {
  RequireWritable();
  ModifyStore(root_, [&](Store& s) {
    Key& k = EnsureKey(s, current_);
    for (const RegValue& v : values) {
      Value value{v.name, v.type, v.text, std::uint32_t(v.number)};
      if (v.type == RegDataType::Binary) value.data.assign(v.bytes.begin(), v.bytes.end());
      if (v.type == RegDataType::None) throw RegistryError("the value \"" + v.name + "\" has no type");
      PutValue(k, std::move(value));
    }
  });
}

void Registry::WriteString(const std::string& name, const std::string& value) {
  RequireWritable();
  WriteValue(root_, current_, Value{name, RegDataType::String, value, 0});
}

void Registry::WriteExpandString(const std::string& name, const std::string& value) {
  RequireWritable();
  WriteValue(root_, current_, Value{name, RegDataType::ExpandString, value, 0});
}

void Registry::WriteInteger(const std::string& name, std::int32_t value) {
  RequireWritable();
  WriteValue(root_, current_, Value{name, RegDataType::Integer, {}, std::uint32_t(value)});
}

void Registry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void Registry::WriteBinaryData(const std::string& name, const std::vector<std::uint8_t>& value) {
  RequireWritable();
  WriteValue(root_, current_, Value{name, RegDataType::Binary, std::string(value.begin(), value.end()), 0});
}

bool Registry::DeleteValue(const std::string& name) {
  RequireWritable();
  bool existed = false;
  ModifyStore(root_, [&](Store& s) {
    Key* k = FindKey(s, current_);
    if (!k) return;
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
      if (SameName(it->name, name)) {
        k->values.erase(it);
        existed = true;
        return;
      }
    }
  });
  return existed;
}

}  // namespace platform
