#pragma once
// A typed key store that stands in for the Windows registry. Keys form a tree under two roots;
// each key holds named values of four types. Key and value names are matched without regard to
// the case of the letters A-Z, as the registry does.
//
// Storage: one UTF-8 text file per root, rewritten whole through a temporary file in the same
// folder (flushed with fsync, then renamed), so a reader sees the old or the new file, never half:
//   HKEY_CURRENT_USER   $XDG_CONFIG_HOME/registry/HKEY_CURRENT_USER.reg
//   HKEY_LOCAL_MACHINE  <first folder of $XDG_CONFIG_DIRS>/registry/HKEY_LOCAL_MACHINE.reg
// The file format (first line "SorvaneKeyStore 1"):
//   [SOFTWARE\Tervalon\Sorvane]            a key; its path from the root, "\" between names
//   "Cloud Folder"=sz:"/home/ana/Dropbox"  a value, until the next key line
//   "Tmp"=expand_sz:"%Temp%/x"
//   "Update - Auto"=dword:00000001         8 hexadecimal digits
//   "Blob"=binary:00ff10                   2 hexadecimal digits a byte
// Names and texts are written between double quotes with \\, \", \n, \r, \t and \xHH escapes.
// A line that cannot be read is dropped (the rest of the file is kept); a file larger than
// kMaxStoreFileSize is refused with RegistryError.
//
// Every operation reads the file again; the parse of bytes unchanged since the last read is
// reused. Apart from OpenKey and OpenKeyReadOnly (which answer false), operations raise
// RegistryError when the store cannot be read or written. Writers hold an flock on "<store>.lock" while they read, change and replace
// the file, so that two programs writing at once do not lose each other's changes.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class RegRoot { CurrentUser, LocalMachine };  // HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE

enum class RegDataType {
  None,          // no such value
  String,        // REG_SZ
  ExpandString,  // REG_EXPAND_SZ (stored unexpanded)
  Integer,       // REG_DWORD, a 32-bit number
  Binary,        // REG_BINARY
};

// A read of the wrong type or of a missing value, no open key, or a store file that cannot be
// read or written. what() is a short English description for the log of the caller.
class RegistryError : public std::runtime_error {
 public:
  // path and error: the store file or folder that a system call failed on, and its errno; empty
  // and 0 for errors of the store's contents or use.
  explicit RegistryError(const std::string& message, std::string path = {}, int error = 0)
      : std::runtime_error(message), path_(std::move(path)), errno_(error) {}
  const std::string& Path() const { return path_; }
  int Errno() const { return errno_; }

 private:
  std::string path_;
  int errno_;
};

inline constexpr std::size_t kMaxStoreFileSize = 16 * 1024 * 1024;

// One value for Registry::WriteValues. Use the makers below.
struct RegValue {
  std::string name;
  RegDataType type = RegDataType::String;
  std::string text;                 // String, ExpandString
  std::int32_t number = 0;          // Integer
  std::vector<std::uint8_t> bytes;  // Binary

  static RegValue String(std::string name, std::string text) {
    return {std::move(name), RegDataType::String, std::move(text), 0, {}};
  }
  static RegValue ExpandString(std::string name, std::string text) {
    return {std::move(name), RegDataType::ExpandString, std::move(text), 0, {}};
  }
  static RegValue Integer(std::string name, std::int32_t number) {
    return {std::move(name), RegDataType::Integer, {}, number, {}};
  }
  static RegValue Bool(std::string name, bool value) { return Integer(std::move(name), value ? 1 : 0); }
  static RegValue Binary(std::string name, std::vector<std::uint8_t> bytes) {
    return {std::move(name), RegDataType::Binary, {}, 0, std::move(bytes)};
  }
};

class Registry {
 public:
  explicit Registry(RegRoot root = RegRoot::CurrentUser);

  RegRoot Root() const { return root_; }
  // The store file of a root, from the environment at the time of the call.
  static std::string StoreFilePath(RegRoot root);

  // Key paths: names separated by "\"; a leading "\" starts from the root, otherwise the path is
  // relative to the open key (or the root when none is open). Empty names are ignored, so
  // "\SOFTWARE\\Tervalon\" is "SOFTWARE\Tervalon".
  // OpenKey makes the key current. With canCreate a missing key (and its parents) is created and
  // written at once; without it a missing key gives false. False also when the store cannot be
  // read or written; it never throws.
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);  // writes through it raise RegistryError
  void CloseKey();
  bool HasOpenKey() const { return open_; }
  std::string CurrentPath() const { return current_; }  // "" is the root itself

  bool KeyExists(const std::string& key);
  bool CreateKey(const std::string& key);  // true when it exists afterwards
  // Deletes the key with all its subkeys and values; false when it did not exist. Deleting the
  // open key (or an ancestor) leaves it open; a later write creates it again.
  bool DeleteKey(const std::string& key);

  // Values of the open key. Names are case-insensitive; "" is the key's default value.
  bool ValueExists(const std::string& name);
  RegDataType GetDataType(const std::string& name);  // None when missing
  std::vector<std::string> GetValueNames();          // in stored order
  std::vector<std::string> GetKeyNames();            // direct subkeys, in stored order

  // Typed reads raise RegistryError for a missing value and for a value of another type.
  std::string ReadString(const std::string& name);  // String or ExpandString, unexpanded
  std::int32_t ReadInteger(const std::string& name);
  bool ReadBool(const std::string& name);  // Integer; non-zero is true
  std::vector<std::uint8_t> ReadBinaryData(const std::string& name);

  // Writes replace a value of any type (keeping the stored spelling of its name) and raise
  // RegistryError when the store cannot be written or no key is open.
  void WriteString(const std::string& name, const std::string& value);
  void WriteExpandString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, std::int32_t value);
  void WriteBool(const std::string& name, bool value);  // Integer 1 or 0
  void WriteBinaryData(const std::string& name, const std::vector<std::uint8_t>& value);
  bool DeleteValue(const std::string& name);  // false when it did not exist
  // Writes several values in one replacement of the file: all of them or, on error, none.
  void WriteValues(const std::vector<RegValue>& values);

 private:
  std::string Resolve(const std::string& key) const;
  void RequireOpenKey() const;
  void RequireWritable() const;

  RegRoot root_;
  bool open_ = false;
  bool readOnly_ = false;
  std::string current_;
};

}  // namespace platform
