#pragma once
// Where a walk below a folder must stop: at the root of another mount (a file system mounted
// there, or a bind mount of a folder from elsewhere), and before links into the system's own
// files (/proc, /sys, /dev and the other pseudo file systems), which hold no saves and cannot all
// be read.
#include <cstdint>
#include <string>

#include "platform/rawfiles.h"

namespace platform {

// InspectAt without following a link, in the same one look telling whether the entry is the root
// of a mount. Where the system says so (statx, Linux 5.8 on), bind mounts of the folder's own
// file system count too; elsewhere an entry counts when it lies on another device than
// folderDevice, the device of the folder it is in. A link is never a mount root.
bool InspectEntryAt(int folder, const std::string& name, std::uint64_t folderDevice, NodeInfo& info,
                    bool& mountRoot, std::string& error);

// Whether path (a link) leads to /proc, /sys or /dev, or inside them, or onto any other pseudo
// file system (procfs, sysfs, devpts, debugfs, tracefs, cgroup, securityfs, bpf...). Judged by
// what each link of its chain says, so that a way through /proc counts wherever it ends (or
// fails, for those who may not look through /proc/1/root), then by where it really leads and
// that file system's type.
bool LeadsToSystemFiles(const std::string& path);

// Whether real (an absolute path without links) is /proc, /sys or /dev or lies inside them.
bool IsSystemFilesPath(const std::string& real);

}  // namespace platform
