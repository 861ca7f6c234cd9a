#pragma once
// Real mounts for the tests that run as root. The first use moves the whole test process into a
// mount namespace of its own, so every mount it (or a child it starts later) makes vanishes with
// the process, whatever way the test ends.
#include <gtest/gtest.h>

#include <QMap>
#include <QString>
#include <string>

namespace testmounts {

// Why this process cannot make mounts (not root, no mount namespace to be had); empty when it can.
std::string CannotMountReason();
bool BindMount(const QString& from, const QString& onto, std::string& error);
bool MountTmpfs(const QString& onto, std::string& error);
// Lazy, so that a test never fails on its way out.
void Unmount(const QString& where);

// A mount held for a scope: declare it after the temporary folders it lives in, so that it goes
// first (a recursive removal of a folder must never reach into a mounted one).
class ScopedMount {
 public:
  ScopedMount() = default;
  ~ScopedMount() { Release(); }
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;
  bool Bind(const QString& from, const QString& onto, std::string& error);
  bool Tmpfs(const QString& onto, std::string& error);
  void Release();

 private:
  QString where_;
};

}  // namespace testmounts

// Skips the current test, with the reason, where mounts cannot be made.
#define SKIP_UNLESS_MOUNTS()                                                                \
  do {                                                                                      \
    if (const std::string why_ = testmounts::CannotMountReason(); !why_.empty())           \
      GTEST_SKIP() << "needs mounts: " << why_;                                             \
  } while (false)

// Every entry below a folder, looked at without following links and with the mounts below it
// entered: type, owner, mode, size, a link's target and a file's content hash. Taken before and
// after a job, it shows whether anything changed.
class TreeSnapshot {
 public:
  static TreeSnapshot Of(const QString& folder);
  // What changed from before to this one, one line per path; empty when nothing did.
  QString DifferenceFrom(const TreeSnapshot& before) const;
  qsizetype Size() const { return entries_.size(); }

 private:
  QMap<QByteArray, QByteArray> entries_;  // relative path -> description
};
