// Prints the version the program carries, as SorvaneSetup's own code would read it.
#include <cstdio>

#include "common/versiontools.h"

int main() {
  std::puts(GetVersion().toUtf8().constData());
  return 0;
}
