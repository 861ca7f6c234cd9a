#pragma once
// The key store in memory and its text form (see platform/registry.h for the file format).
// Keys and values are found through hash indices on their case-folded names, so reading a
// store is linear in its size however many keys and values it holds.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry.h"

namespace platform::keystore {

struct Value {
  std::string name;
  RegDataType type = RegDataType::None;
  std::string data;  // text or bytes
  std::uint32_t number = 0;
};

// Names are matched without regard to the case of A-Z.
std::string FoldName(std::string_view name);

class Key {
 public:
  explicit Key(std::string path) : path_(std::move(path)) {}
  const std::string& Path() const { return path_; }  // from the root, "\" between names
  const std::vector<Value>& Values() const { return values_; }
  const Value* Find(const std::string& name) const;
  // Replaces a value of the same name in its place (keeping its stored spelling unless told
  // otherwise), or appends a new one.
  void Put(Value value, bool keepStoredSpelling = true);
  bool Erase(const std::string& name);  // false when there was none

 private:
  std::string path_;
  std::vector<Value> values_;
  std::unordered_map<std::string, std::size_t> index_;  // folded name -> position in values_
};

class Store {
 public:
  Store();  // holds the root key ""
  const std::vector<Key>& Keys() const { return keys_; }
  const Key* Find(const std::string& path) const;
  Key* Find(const std::string& path);
  Key& Ensure(const std::string& path);     // adds the key and every missing parent
  bool EraseTree(const std::string& path);  // the key and all below it; false when it was missing

 private:
  std::vector<Key> keys_;
  std::unordered_map<std::string, std::size_t> index_;  // folded path -> position in keys_
};

// Whether path lies strictly below parent.
bool IsBelow(const std::string& path, const std::string& parent);
// Key paths with control characters would break the line form.
bool ValidKeyPath(const std::string& path);

// Damaged lines are dropped and the rest kept; a value given twice keeps the last.
Store Parse(std::string_view text);
std::string Format(const Store& store);

}  // namespace platform::keystore
