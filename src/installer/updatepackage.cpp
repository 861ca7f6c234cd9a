/*
 * Turns an update's command-line arguments into a private file whose signature has been checked.
 * The constructor copies first and verifies the copy, so a later change to the download has no
 * effect on what was checked. Each early return sets the error and leaves the checked path empty.
 * The path lives only as long as the UpdatePackage, whose temporary folder goes with it.
 */
#include "installer/updatepackage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "buildsettings.h"
#include "common/constants.h"
#include "engine/updatesignature.h"
#include "installer/setupstrings.h"
#include "platform/askinguser.h"
#include "platform/asuser.h"
#include "platform/registry.h"
#include "platform/rootfolder.h"

namespace {

const QString kPackage = QStringLiteral("/package="), kSignature = QStringLiteral("/signature=");
constexpr qint64 kMaxPackageSize = qint64(1) << 30;  // far more than any installer

// Copies the regular file at from (never through a link in its place) into to; for root working
// for a user, with that user's rights, as everything of the user's is read.
bool CopyPlainFile(const QString& from, const QString& to) {
  if (const auto user = platform::AskingUser()) {
    QFile out(to);
    return out.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
           platform::CopyFileAsUser(*user, QFile::encodeName(from).toStdString(), out.handle(), kMaxPackageSize);
  }
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; fstat then examines the
  // opened descriptor, so the path cannot be swapped between check and read.
  const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  QFile out(to);
  bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxPackageSize &&
            out.open(QIODevice::WriteOnly | QIODevice::NewOnly);
  char buffer[65536];
  qint64 total = 0;
  while (ok) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // Counted again while reading, because the file can grow after fstat reported its size.
    total += n;
    ok = total <= kMaxPackageSize && out.write(buffer, n) == n;
  }
  ::close(in);
  // Flushing here turns a failed write of buffered bytes, such as on a full disk, into a false
  // result.
  return ok && out.flush();
}

}  // namespace

// A repeated argument overrides the earlier one. "/package=" alone gives Present with an empty
// File; a signature alone leaves Present false.
PackageRequest PackageRequestOf(const QStringList& args) {
  PackageRequest request;
  for (const QString& arg : args) {
    if (arg.startsWith(kPackage)) {
      request.Present = true;
      request.File = arg.mid(kPackage.size());
    } else if (arg.startsWith(kSignature)) {
      request.Signature = arg.mid(kSignature.size());
    }
  }
  return request;
}

QByteArray TrustedUpdateKey() {
  const QByteArray built = PublicKeyFromHex(QStringLiteral(SORVANE_UPDATE_PUBLIC_KEY));
  if (!built.isEmpty()) return built;
  const std::string store = platform::Registry::StoreFilePath(platform::RegRoot::LocalMachine);
  if (!platform::FolderOthersCanChange(store.substr(0, store.rfind('/'))).empty()) return {};
  struct stat st {};
  // lstat does not follow links, so a store that is itself a link fails the regular-file test.
  if (::lstat(store.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return {};
  try {
    platform::Registry reg(platform::RegRoot::LocalMachine);
    if (reg.OpenKeyReadOnly(SettingsRegistryKey.toStdString()) && reg.ValueExists("Update Public Key"))
      return PublicKeyFromHex(QString::fromStdString(reg.ReadString("Update Public Key")));
  } catch (const std::exception&) {
  }
  return {};
}

UpdatePackage::UpdatePackage(const PackageRequest& request, const QByteArray& publicKey) {
  const QByteArray signature = SignatureFromHex(request.Signature);
  if (publicKey.isEmpty() || signature.isEmpty()) {
    error_ = rsDamagedPackage(rsPackageNotSigned());
    return;
  }
  // A folder of root's own, which nobody else can rename or fill while we use it.
  dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/" + SetupProgramName + "-update-XXXXXX");
  const QString copy = dir_->path() + "/" + SetupProgramName;
  if (!dir_->isValid() || !CopyPlainFile(request.File, copy)) {
    error_ = rsDamagedPackage(rsMissingFile(request.File));
    dir_.reset();
    return;
  }
  if (!VerifyFileSignature(copy, signature, publicKey)) {
    error_ = rsDamagedPackage(rsPackageNotSigned());
    // Deletes the rejected copy at once instead of keeping it until destruction.
    dir_.reset();
    return;
  }
  copy_ = copy;
}

// Defined here because the header only forward-declares QTemporaryDir, and unique_ptr needs the
// complete type to delete it.
UpdatePackage::~UpdatePackage() = default;
