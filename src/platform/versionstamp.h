#pragma once
// The version compiled into each executable (Linux has no version resource).
// Each executable defines ProgramVersionText() through sorvane_version_stamp()
// in CMake; the marker before the text lets another process find it in the file.

#define SORVANE_VERSION_STAMP_MARKER "\x01SORVANE-FILE-VERSION:"

namespace platform {
const char* ProgramVersionText();
}
