/*
 * Keeps registry keys and typed values in one text file per root, read and written whole. Reads go
 * through LoadStore, which hands out a shared parsed Store; changes go through ModifyStore, which
 * applies a callback to a copy and replaces the file. A Registry object holds just its root, the
 * current key's path and two flags, so a key must be opened before its values can be read or
 * written, while CreateKey, DeleteKey and KeyExists work without one. The parse cache is shared by
 * the whole process under a mutex.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/linux/keystoretext.h"
#include "platform/rawfiles.h"
#include "platform/userfolders.h"

namespace platform {

namespace {

using keystore::Key;
using keystore::Store;
using keystore::Value;

// ---- files -----------------------------------------------------------------------------------

RegistryError ErrnoError(const std::string& what, const std::string& path) {
  // Copied first, since building the message may change errno.
  const int error = errno;
  return RegistryError(what + " " + path + ": " + std::strerror(error), path, error);
}

// "/a/b" gives "/a", and "/a" gives the empty string, at which MakeFolders stops.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Settings are read value by value, each read going to the file again. The file is read every
// time, but the parse of the same bytes is kept, so that a large store costs one parse.
std::shared_ptr<const Store> ParseCached(const std::string& path, std::string text) {
  struct Parsed {
    std::string text;
    std::shared_ptr<const Store> store;
  };
  static std::mutex mutex;
  static std::map<std::string, Parsed> cache;
  const std::lock_guard<std::mutex> lock(mutex);
  Parsed& entry = cache[path];
  // The whole text is compared, not a time or size, so any change made by another program is
  // noticed.
  if (!entry.store || entry.text != text) {
    // Readers that hold the former store keep it alive through their own pointer. Parsing comes
    // before either field changes, so an exception leaves the old pair matching.
    entry.store = std::make_shared<const Store>(keystore::Parse(text));
    entry.text = std::move(text);
  }
  return entry.store;
}

std::shared_ptr<const Store> LoadStore(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file yet means an empty store, which is also what the first write starts from.
    if (errno == ENOENT || errno == ENOTDIR) return std::make_shared<const Store>();
    throw ErrnoError("cannot read the key store", path);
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
      throw ErrnoError("cannot read the key store", path);
    }
    if (n == 0) break;
    text.append(buf, std::size_t(n));
    if (text.size() > kMaxStoreFileSize) {  // the file grew while we read it
      ::close(fd);
      throw RegistryError("the key store " + path + " is too large");
    }
  }
  ::close(fd);
  return ParseCached(path, std::move(text));
}

void MakeFolders(const std::string& folder, mode_t mode) {
  if (folder.empty()) return;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return;
  // Parents come first: for /a/b/c with only /a present, /a/b is made and then /a/b/c.
  MakeFolders(FolderOf(folder), mode);
  // EEXIST is accepted because another program may have made the folder since the stat.
  if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
    throw ErrnoError("cannot create the folder", folder);
}

// The whole file goes to a temporary name in the same folder, is flushed, then renamed over
// the old one, so that a crash leaves the old or the new store, never a mix.
void SaveStore(const std::string& path, const Store& store, mode_t mode) {
  const std::string data = keystore::Format(store);
  std::string temp = path + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw ErrnoError("cannot write the key store", path);
  std::string ignored;  // the message comes from errno below
  // mkstemp creates the file as 0600; fchmod then sets the wanted mode exactly, regardless of the
  // umask.
  const bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data.data(), std::int64_t(data.size()), ignored) &&
                  ::fsync(fd) == 0;
  const int savedErrno = errno;
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    if (ok) errno = savedErrno;
    const RegistryError failure = ErrnoError("cannot write the key store", path);
    ::unlink(temp.c_str());
    throw failure;
  }
  // By now the new store is in place, so a failure to open or sync the folder is not reported.
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);  // makes the rename itself durable
    ::close(dir);
  }
}

// Read, change and write the store while holding a lock beside it, so that two programs
// writing at once (the installer and Sorvane) do not lose each other's changes.
void ModifyStore(RegRoot root, const std::function<void(Store&)>& change) {
  // The lock needs a file of its own: SaveStore renames a new file over the store, so a lock on
  // the store itself would stay with the replaced file and not stop the next writer. The lock file
  // is left in place afterwards.
  const std::string path = Registry::StoreFilePath(root);
  // The user's store is private to its owner, while the machine's can be read by everyone; the
  // folders' modes follow the same split.
  const mode_t fileMode = root == RegRoot::CurrentUser ? 0600 : 0644;
  MakeFolders(FolderOf(path), root == RegRoot::CurrentUser ? 0700 : 0755);
  // A link in the lock's place would make whoever writes the store create the file it names.
  const int lock = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, fileMode);
  if (lock < 0) throw ErrnoError("cannot lock the key store", path);
  while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  try {
    // A copy, because the cached store is const and shared with readers. It is read under the
    // lock, so it includes what the previous writer saved. If change throws, nothing is written.
    Store store = *LoadStore(path);
    change(store);
    // The cache is not updated here; the next LoadStore sees different text and parses it again.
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

// Joins key to the current path, or starts at the root when key begins with a backslash. Empty
// parts are skipped: with "A\B" current, "C\\D\" gives "A\B\C\D", "\X" gives "X", and an empty key
// gives "A\B".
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

// A relative key is looked up below the key now open. The members change only at the end, so a
// failed call leaves the former key open. Store errors come back as false here, unlike in
// KeyExists and CreateKey, which let them through.
bool Registry::OpenKey(const std::string& key, bool canCreate) {
  const std::string path = Resolve(key);
  if (!keystore::ValidKeyPath(path)) return false;
  try {
    // Looking first without the lock means that opening an existing key writes nothing.
    if (!LoadStore(StoreFilePath(root_))->Find(path)) {
      if (!canCreate) return false;
      ModifyStore(root_, [&](Store& s) { s.Ensure(path); });
    }
  } catch (const RegistryError&) {
    return false;
  }
  open_ = true;
  readOnly_ = false;
  current_ = path;
  return true;
}

// Never creates the key. The flag is set after OpenKey, which clears it.
bool Registry::OpenKeyReadOnly(const std::string& key) {
  if (!OpenKey(key, false)) return false;
  readOnly_ = true;
  return true;
}

// Releases no file or lock, as none is held between calls; afterwards relative keys start at the
// root again.
void Registry::CloseKey() {
  open_ = false;
  readOnly_ = false;
  current_.clear();
}

bool Registry::KeyExists(const std::string& key) {
  const std::string path = Resolve(key);
  return LoadStore(StoreFilePath(root_))->Find(path) != nullptr;
}

bool Registry::CreateKey(const std::string& key) {
  const std::string path = Resolve(key);
  if (!keystore::ValidKeyPath(path)) return false;
  // The file is rewritten even when the key is already there.
  ModifyStore(root_, [&](Store& s) { s.Ensure(path); });
  return true;
}

bool Registry::DeleteKey(const std::string& key) {
  const std::string path = Resolve(key);
  if (path.empty()) return false;  // the root itself stays
  bool existed = false;
  // The callback has run by the time ModifyStore returns, so existed is settled. The path goes
  // through Resolve, so a relative key is deleted below the current one.
  ModifyStore(root_, [&](Store& s) { existed = s.EraseTree(path); });
  return existed;
}

bool Registry::ValueExists(const std::string& name) { return GetDataType(name) != RegDataType::None; }

// None stands for no open key, a key deleted meanwhile and a missing value alike.
RegDataType Registry::GetDataType(const std::string& name) {
  if (!open_) return RegDataType::None;
  // Kept in a variable because k and v point into the store, and the cache may let go of it when
  // another thread loads newer text.
  const auto store = LoadStore(StoreFilePath(root_));
  const Key* k = store->Find(current_);
  const Value* v = k ? k->Find(name) : nullptr;
  return v ? v->type : RegDataType::None;
}

std::vector<std::string> Registry::GetValueNames() {
  std::vector<std::string> names;
  if (!open_) return names;
  const auto store = LoadStore(StoreFilePath(root_));
  if (const Key* k = store->Find(current_))
    for (const Value& v : k->Values()) names.push_back(v.name);
  return names;
}

std::vector<std::string> Registry::GetKeyNames() {
  std::vector<std::string> names;
  if (!open_) return names;
  const auto store = LoadStore(StoreFilePath(root_));
  // The length of the current path and its backslash. With "A\B" open it is 4: "A\B\C" has no
  // backslash from there on and yields "C", while "A\B\C\D" has one and is left out as a
  // grandchild.
  const std::size_t skip = current_.empty() ? 0 : current_.size() + 1;
  for (const Key& k : store->Keys())
    if (keystore::IsBelow(k.Path(), current_) && k.Path().find('\\', skip) == std::string::npos)
      names.push_back(k.Path().substr(skip));
  return names;
}

namespace {
// Returns a copy, so the result outlives the store. The first accepted type is the one the error
// message names as expected.
Value ReadTyped(RegRoot root, const std::string& keyPath, const std::string& name,
                std::initializer_list<RegDataType> accepted) {
  const auto store = LoadStore(Registry::StoreFilePath(root));
  const Key* k = store->Find(keyPath);
  const Value* v = k ? k->Find(name) : nullptr;
  if (!v) throw RegistryError("the value \"" + name + "\" does not exist");
  for (RegDataType t : accepted)
    if (v->type == t) return *v;
  throw RegistryError("the value \"" + name + "\" is a " + TypeName(v->type) + ", not a " +
                      TypeName(*accepted.begin()));
}
}  // namespace

std::string Registry::ReadString(const std::string& name) {
  RequireOpenKey();
  // An expandable string is returned as stored, with nothing expanded.
  return ReadTyped(root_, current_, name, {RegDataType::String, RegDataType::ExpandString}).data;
}

std::int32_t Registry::ReadInteger(const std::string& name) {
  RequireOpenKey();
  // Undoes the cast in WriteInteger: -1 is stored as 4294967295 and comes back as -1.
  return std::int32_t(ReadTyped(root_, current_, name, {RegDataType::Integer}).number);
}

bool Registry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

std::vector<std::uint8_t> Registry::ReadBinaryData(const std::string& name) {
  RequireOpenKey();
  const std::string data = ReadTyped(root_, current_, name, {RegDataType::Binary}).data;
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

namespace {
// Ensure makes the key again if another program deleted it after it was opened.
void WriteValue(RegRoot root, const std::string& keyPath, Value value) {
  ModifyStore(root, [&](Store& s) { s.Ensure(keyPath).Put(value); });
}
}  // namespace

// Writes the whole batch under one lock and in one file replacement. A value without a type throws
// inside the callback, before anything is saved, so none of the batch is stored then.
void Registry::WriteValues(const std::vector<RegValue>& values) {
  RequireWritable();
  ModifyStore(root_, [&](Store& s) {
    Key& k = s.Ensure(current_);
    for (const RegValue& v : values) {
      Value value{v.name, v.type, v.text, std::uint32_t(v.number)};
      // Binary values take their content from bytes instead of text.
      if (v.type == RegDataType::Binary) value.data.assign(v.bytes.begin(), v.bytes.end());
      if (v.type == RegDataType::None) throw RegistryError("the value \"" + v.name + "\" has no type");
      k.Put(std::move(value));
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
    // Find, not Ensure, so that deleting from a key that has gone does not bring it back.
    if (Key* k = s.Find(current_)) existed = k->Erase(name);
  });
  return existed;
}

}  // namespace platform
