#pragma once
// FUSE file systems for the tests that run as root: an rclone mount of a local folder and an exFAT
// image served by exfat-fuse, each with its daemon a child of the test process, in the test
// process's own mount namespace (support/mounts.h). Neither has renameat2(RENAME_NOREPLACE) or
// link(), which is why they are here.
#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <string>

namespace testmounts {

enum class FuseKind { RcloneCacheOff, RcloneCacheWrites, RcloneCacheFull, Exfat };
const char* FuseKindName(FuseKind kind);

// Why this kind cannot be mounted here (not root, no /dev/fuse, a program or loop devices
// missing); empty when it can. Tests skip with it.
std::string CannotMountFuseReason(FuseKind kind);

// A FUSE mount held for a scope. Declare it after the temporary folders it lives in, so that it
// goes first. The daemon is told to die with the test process, so a crashed test leaves nothing.
class FuseMount {
 public:
  FuseMount() = default;
  ~FuseMount() { Release(); }
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

  // Mounts a file system of the kind onto the empty folder onto and waits until it answers. work
  // is a folder of the test's own for what the mount needs besides (rclone's backing folder and
  // cache, the exFAT image). False with the reason (the daemon's own words included) in error.
  bool Mount(FuseKind kind, const QString& work, const QString& onto, std::string& error);
  // Unmounts and stops the daemon; does nothing when nothing is mounted.
  void Release();

  // The folder an rclone mount shows (empty for exFAT).
  QString Backing() const { return backing_; }

 private:
  bool Start(const QStringList& command, const QString& onto, const QString& log, std::string& error);
  bool WaitUntilLive(const QString& log, std::string& error);

  pid_t daemon_ = -1;
  QString where_;
  QString backing_;
};

}  // namespace testmounts
