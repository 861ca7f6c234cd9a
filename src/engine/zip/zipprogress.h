#pragma once
// How far the writing or the extraction of an archive has come, for a progress display.
#include <QtGlobal>
#include <atomic>
#include <functional>

// Bytes of file contents handled so far, and their total. Called on the archive's own threads,
// possibly several at once, many times per second: keep it cheap and thread-safe.
using ZipProgress = std::function<void(qint64 done, qint64 total)>;

// A running count of handled bytes that reports each step to a ZipProgress, if one is set.
class ZipProgressCounter {
 public:
  ZipProgressCounter(const ZipProgress& report, qint64 total) : report_(report), total_(total) {}
  bool Wanted() const { return bool(report_); }
  void Add(qint64 bytes) {
    if (report_) report_(done_.fetch_add(bytes, std::memory_order_relaxed) + bytes, total_);
  }

 private:
  const ZipProgress& report_;
  const qint64 total_;
  std::atomic<qint64> done_{0};
};
