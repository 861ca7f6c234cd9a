#include "platform/environment.h"

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace platform {

std::optional<std::string> GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::vector<std::pair<std::string, std::string>> ListEnv() {
  std::vector<std::pair<std::string, std::string>> result;
  for (char** p = environ; p && *p; ++p) {
    const char* entry = *p;
    const char* eq = std::strchr(entry, '=');
    if (!eq) continue;  // not a variable; the C library may leave such entries
    result.emplace_back(std::string(entry, eq), std::string(eq + 1));
  }
  return result;
}

}  // namespace platform
