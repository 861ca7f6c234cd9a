#include "support/fusemounts.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "support/mounts.h"

namespace testmounts {

namespace {

// Where Debian keeps the mount helpers, which a test's PATH may lack.
QString FindProgram(const QString& name) {
  QString found = QStandardPaths::findExecutable(name);
  if (found.isEmpty())
    found = QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
  return found;
}

QString ProgramFor(FuseKind kind) {
  return kind == FuseKind::Exfat ? QStringLiteral("mount.exfat-fuse") : QStringLiteral("rclone");
}

const char* CacheMode(FuseKind kind) {
  switch (kind) {
    case FuseKind::RcloneCacheOff:
      return "off";
    case FuseKind::RcloneCacheWrites:
      return "writes";
    default:
      return "full";
  }
}

std::string LoopDevicesMissing() {
  const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0)
    return std::string("no loop devices (exfat-fuse mounts only block devices as root): ") + strerror(errno);
  ::close(control);
  return {};
}

// exfat-fuse run by root insists on a block device: the image goes on a loop device that lets go
// of it by itself when its last user (the daemon) closes it. Returns its open descriptor.
int AttachLoop(const QString& image, QString& device, std::string& error) {
  const int file = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
  if (file < 0) {
    error = std::string("cannot open the image: ") + strerror(errno);
    return -1;
  }
  const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  int loop = -1, reason = control < 0 ? errno : 0;
  for (int attempt = 0; control >= 0 && attempt < 20 && loop < 0; ++attempt) {
    const int n = ::ioctl(control, LOOP_CTL_GET_FREE);
    if (n < 0) {
      reason = errno;
      break;
    }
    device = QStringLiteral("/dev/loop%1").arg(n);
    loop = ::open(QFile::encodeName(device).constData(), O_RDWR | O_CLOEXEC);
    if (loop < 0) {
      reason = errno;
      break;
    }
    loop_config config{};
    config.fd = unsigned(file);
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (::ioctl(loop, LOOP_CONFIGURE, &config) != 0) {
      reason = errno;
      ::close(loop);  // taken by someone else in between: ask again
      loop = -1;
    }
  }
  if (loop < 0) error = std::string("cannot attach a loop device: ") + strerror(reason);
  if (control >= 0) ::close(control);
  ::close(file);
  return loop;
}

}  // namespace

const char* FuseKindName(FuseKind kind) {
  switch (kind) {
    case FuseKind::RcloneCacheOff:
      return "rclone mount, --vfs-cache-mode off";
    case FuseKind::RcloneCacheWrites:
      return "rclone mount, --vfs-cache-mode writes";
    case FuseKind::RcloneCacheFull:
      return "rclone mount, --vfs-cache-mode full";
    case FuseKind::Exfat:
      return "exfat-fuse";
  }
  return "?";
}

std::string CannotMountFuseReason(FuseKind kind) {
  if (std::string why = CannotMountReason(); !why.empty()) return why;
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return std::string("no /dev/fuse: ") + strerror(errno);
  if (FindProgram(ProgramFor(kind)).isEmpty())
    return ProgramFor(kind).toStdString() + " is not installed (scripts/install-deps.sh)";
  if (kind == FuseKind::Exfat) {
    if (FindProgram("mkfs.exfat").isEmpty()) return "mkfs.exfat is not installed (scripts/install-deps.sh)";
    return LoopDevicesMissing();
  }
  return {};
}

bool FuseMount::Mount(FuseKind kind, const QString& work, const QString& onto, std::string& error) {
  Release();
  if (error = CannotMountFuseReason(kind); !error.empty()) return false;
  const QString log = work + "/daemon.log";
  if (kind != FuseKind::Exfat) {
    backing_ = work + "/backing";
    QDir().mkpath(backing_);
    // A local folder needs no configuration; the cache goes into the test's folder, not the home.
    const QStringList command = {
        FindProgram("rclone"), "mount",         ":local:" + backing_, onto,           "--config", "/dev/null",
        "--vfs-cache-mode",    CacheMode(kind), "--cache-dir",        work + "/cache"};
    return Start(command, onto, log, error);
  }
  const QString image = work + "/exfat.img";
  QFile sparse(image);
  if (!sparse.open(QIODevice::WriteOnly) || !sparse.resize(64 << 20)) {
    error = "cannot make the image: " + sparse.errorString().toStdString();
    return false;
  }
  sparse.close();
  QProcess mkfs;
  mkfs.setProcessChannelMode(QProcess::MergedChannels);
  mkfs.start(FindProgram("mkfs.exfat"), {image});
  if (!mkfs.waitForFinished(30000) || mkfs.exitStatus() != QProcess::NormalExit || mkfs.exitCode() != 0) {
    error = "mkfs.exfat failed: " + mkfs.readAll().toStdString();
    return false;
  }
  QString device;
  const int loop = AttachLoop(image, device, error);
  if (loop < 0) return false;
  // The descriptor stays open until the daemon has the device, or the loop device would go at once.
  // -d keeps it in the foreground, a child of this process (its trace goes to the log).
  const bool live = Start({FindProgram("mount.exfat-fuse"), "-d", device, onto}, onto, log, error);
  ::close(loop);
  return live;
}

bool FuseMount::Start(const QStringList& command, const QString& onto, const QString& log,
                      std::string& error) {
  std::vector<QByteArray> args;
  for (const QString& a : command) args.push_back(QFile::encodeName(a));
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const QByteArray logPath = QFile::encodeName(log);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = std::string("fork: ") + strerror(errno);
    return false;
  }
  if (pid == 0) {
    // The daemon goes with the test process, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    const int out = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  daemon_ = pid;
  where_ = onto;
  return WaitUntilLive(log, error);
}

bool FuseMount::WaitUntilLive(const QString& log, std::string& error) {
  const QByteArray where = QFile::encodeName(where_);
  const QByteArray parent = QFile::encodeName(QFileInfo(where_).absolutePath());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    if (::waitpid(daemon_, &status, WNOHANG) == daemon_) {
      daemon_ = -1;
      QFile f(log);
      f.open(QIODevice::ReadOnly);
      error = "the daemon ended before the mount was live: " + f.readAll().right(2000).toStdString();
      where_.clear();
      return false;
    }
    // Mounted once the folder is on another device than its parent.
    struct stat mine {
    }, above{};
    if (::stat(where.constData(), &mine) == 0 && ::stat(parent.constData(), &above) == 0 &&
        mine.st_dev != above.st_dev)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  error = "the mount did not come up within a minute";
  Release();
  return false;
}

void FuseMount::Release() {
  if (!where_.isEmpty()) Unmount(where_);
  where_.clear();
  if (daemon_ < 0) return;
  ::kill(daemon_, SIGTERM);
  // Unmounted lazily, the daemon may wait for its last request; it gets a few seconds to finish.
  for (int round = 0; round < 250; ++round) {
    if (::waitpid(daemon_, nullptr, WNOHANG) == daemon_) {
      daemon_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(daemon_, SIGKILL);
  ::waitpid(daemon_, nullptr, 0);
  daemon_ = -1;
}

}  // namespace testmounts
