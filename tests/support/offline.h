#pragma once
// Tests never reach the network: a start-up with default settings would otherwise ask the
// maker's real server for updates. Every request that is not for this machine goes to a proxy
// port that refuses it at once; the tests' own servers on 127.0.0.1 are reached directly.
#include <cstdlib>

inline void KeepTestsOffline() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    setenv(name, "http://127.0.0.1:9", 1);
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}
