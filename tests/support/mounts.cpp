#include "support/mounts.h"

#include <errno.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace testmounts {

namespace {
std::string MakePrivateNamespace() {
  if (::geteuid() != 0) return "not running as root";
  if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + strerror(errno);
  // Nothing mounted here may reach the machine's own namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("cannot make mounts private: ") + strerror(errno);
  return {};
}
}  // namespace

std::string CannotMountReason() {
  static const std::string reason = MakePrivateNamespace();
  return reason;
}

bool BindMount(const QString& from, const QString& onto, std::string& error) {
  if (error = CannotMountReason(); !error.empty()) return false;
  if (::mount(QFile::encodeName(from).constData(), QFile::encodeName(onto).constData(), nullptr, MS_BIND,
              nullptr) != 0) {
    error = strerror(errno);
    return false;
  }
  return true;
}

bool MountTmpfs(const QString& onto, std::string& error) {
  if (error = CannotMountReason(); !error.empty()) return false;
  if (::mount("tmpfs", QFile::encodeName(onto).constData(), "tmpfs", 0, "size=16m") != 0) {
    error = strerror(errno);
    return false;
  }
  return true;
}

void Unmount(const QString& where) { ::umount2(QFile::encodeName(where).constData(), MNT_DETACH); }

bool ScopedMount::Bind(const QString& from, const QString& onto, std::string& error) {
  Release();
  if (!BindMount(from, onto, error)) return false;
  where_ = onto;
  return true;
}

bool ScopedMount::Tmpfs(const QString& onto, std::string& error) {
  Release();
  if (!MountTmpfs(onto, error)) return false;
  where_ = onto;
  return true;
}

void ScopedMount::Release() {
  if (!where_.isEmpty()) Unmount(where_);
  where_.clear();
}

}  // namespace testmounts

namespace {
QByteArray Describe(const QByteArray& path) {
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) return "unreadable: " + QByteArray(strerror(errno));
  QByteArray text = QByteArray::number(st.st_mode, 8) + ' ' + QByteArray::number(st.st_uid) + ':' +
                    QByteArray::number(st.st_gid);
  if (S_ISLNK(st.st_mode)) {
    char target[4096];
    const ssize_t n = ::readlink(path.constData(), target, sizeof target);
    return text + " -> " + QByteArray(target, n > 0 ? int(n) : 0);
  }
  if (!S_ISREG(st.st_mode)) return text;
  text += ' ' + QByteArray::number(qint64(st.st_size));
  QFile file(QFile::decodeName(path));
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return text + " unreadable";
  return text + ' ' + hash.result().toHex();
}

void Collect(const QByteArray& folder, const QByteArray& relative, QMap<QByteArray, QByteArray>& into) {
  QDir dir(QFile::decodeName(folder));
  const QStringList names =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names) {
    const QByteArray path = folder + '/' + QFile::encodeName(name);
    const QByteArray rel = relative.isEmpty() ? QFile::encodeName(name) : relative + '/' + QFile::encodeName(name);
    into.insert(rel, Describe(path));
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) Collect(path, rel, into);
  }
}
}  // namespace

TreeSnapshot TreeSnapshot::Of(const QString& folder) {
  TreeSnapshot s;
  const QByteArray root = QFile::encodeName(folder);
  s.entries_.insert(".", Describe(root));
  Collect(root, {}, s.entries_);
  return s;
}

QString TreeSnapshot::DifferenceFrom(const TreeSnapshot& before) const {
  QStringList lines;
  for (auto it = before.entries_.cbegin(); it != before.entries_.cend(); ++it) {
    const auto now = entries_.constFind(it.key());
    if (now == entries_.cend())
      lines << "gone: " + QFile::decodeName(it.key());
    else if (*now != *it)
      lines << "changed: " + QFile::decodeName(it.key()) + " (" + QString::fromUtf8(*it) + " -> " +
                   QString::fromUtf8(*now) + ")";
  }
  for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
    if (!before.entries_.contains(it.key())) lines << "new: " + QFile::decodeName(it.key());
  return lines.join(u'\n');
}
