#pragma once
// A folder that ignores letter case, for the tests that need one: a fresh exFAT image mounted
// through exfat-fuse in the test process's own mount namespace (see mounts.h).
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <string>

#include "support/mounts.h"

namespace testmounts {

// Makes a 32 MiB exFAT image at image and mounts it on onto (an empty folder), through a loop
// device where losetup can make one. Empty on success;
// else why it cannot be had here (tools missing, no mounts, no /dev/fuse), for GTEST_SKIP.
// testmounts::Unmount(onto) undoes it; the FUSE daemon ends with the mount.
inline std::string MountExfatImage(const QString& image, const QString& onto) {
  if (std::string why = CannotMountReason(); !why.empty()) return "no mounts: " + why;
  const QStringList sbin{"/usr/sbin", "/sbin", "/usr/bin", "/bin"};
  const QString mkfs = QStandardPaths::findExecutable("mkfs.exfat", sbin);
  const QString fuse = QStandardPaths::findExecutable("mount.exfat-fuse", sbin);
  if (mkfs.isEmpty() || fuse.isEmpty()) return "mkfs.exfat or mount.exfat-fuse is not installed";
  if (!QFileInfo::exists("/dev/fuse")) return "no /dev/fuse";
  QFile file(image);
  if (!file.open(QIODevice::WriteOnly) || !file.resize(32 << 20)) return "cannot make the image";
  file.close();
  QProcess run;
  run.start(mkfs, {"-q", image});  // "-q" is not known to every version: tried bare below
  if (!run.waitForFinished(30000) || run.exitCode() != 0) {
    run.start(mkfs, {image});
    if (!run.waitForFinished(30000) || run.exitCode() != 0) return "mkfs.exfat failed";
  }
  // Run as root, exfat-fuse mounts only a block device: the image goes through a loop device,
  // let go at once so that it goes by itself when the mount does.
  QString device = image;
  if (const QString losetup = QStandardPaths::findExecutable("losetup", sbin); !losetup.isEmpty()) {
    run.start(losetup, {"-f", "--show", image});
    if (run.waitForFinished(30000) && run.exitCode() == 0)
      device = QString::fromLocal8Bit(run.readAllStandardOutput()).trimmed();
  }
  run.start(fuse, {device, onto});
  const bool mounted = run.waitForFinished(30000) && run.exitCode() == 0;
  const std::string why = run.readAllStandardError().toStdString();
  if (device != image) {
    run.start(QStandardPaths::findExecutable("losetup", sbin), {"-d", device});
    run.waitForFinished(30000);
  }
  if (!mounted) return "mount.exfat-fuse failed: " + why;
  return {};
}

}  // namespace testmounts
