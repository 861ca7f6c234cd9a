#pragma once
// Where a restore's files land. A save folder of many small files costs the file system's own
// work for each file and little more: every folder is made once, files are created through their
// folder's descriptor with their final permissions where the creation mask allows, their times
// set on the open file, and the folders are shared out between the threads, so that two threads
// never queue for the same folder.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QtGlobal>
#include <functional>
#include <vector>

namespace extractpipeline {

// One file to write below the root.
struct Target {
  QByteArray relative;  // safe (see SafeEntryPath), "/" between folder names
  QDateTime modified;   // left as the system sets it when invalid
  int mode = -1;        // permission bits; -1: a new file's default (0666 less the creation mask)
};

// A created file, open for its contents.
class Output {
 public:
  Output(int fd, const QByteArray& path) : fd_(fd), path_(path) {}
  void Write(const char* data, qint64 size);
  const QByteArray& Path() const { return path_; }
  // For writers that place data themselves (pwrite at offsets from several threads).
  int Descriptor() const { return fd_; }

 private:
  int fd_;
  const QByteArray& path_;
};

// Writes the contents of target number `index` on thread number `worker` (0 to threads - 1).
using WriteContents = std::function<void(int worker, std::size_t index, Output& out)>;

// Makes every folder of folders and on the way to the targets below root (which must exist),
// refusing to pass through anything that is not a real folder, then creates each target as a new
// file (a file or link of its name is removed first, never written through) and has contents fill
// it, on `threads` threads. Throws EFileError naming the file or folder at the first failure,
// after every thread has stopped; the files written so far stay for the caller to discard.
void WriteFiles(const QByteArray& root, const QList<QByteArray>& folders, const std::vector<Target>& targets,
                int threads, const WriteContents& contents);

}  // namespace extractpipeline
