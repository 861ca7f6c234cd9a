#include "platform/machinetag.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace platform {

std::string MachineTag() {
  std::string id;
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(file);
    if (std::getline(in, id) && !id.empty()) break;
    id.clear();
  }
  if (id.empty()) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    id = host;
  }
  // FNV-1a over a salted id: stable, short, and not the id itself.
  std::uint32_t hash = 2166136261u;
  for (char c : "sorvane-part:" + id) hash = (hash ^ std::uint8_t(c)) * 16777619u;
  char text[9];
  std::snprintf(text, sizeof text, "%08x", hash);
  return text;
}

}  // namespace platform
