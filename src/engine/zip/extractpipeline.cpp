#include "engine/zip/extractpipeline.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "common/errors.h"
#include "engine/zip/pathorder.h"
#include "engine/zip/zipformat.h"
#include "platform/folderfiles.h"
#include "platform/rawfiles.h"

using namespace zipformat;

namespace extractpipeline {

namespace {

// A thread takes a run of one folder's files at a time: sharing out single files would have both
// threads wait for each other on the folder's lock.
constexpr std::size_t kBatchFiles = 128;

QString Shown(const QByteArray& path) { return QFile::decodeName(path); }
QString FromSystem(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

[[noreturn]] void CannotWrite(const QByteArray& path, const std::string& error) {
  throw EFileError(rsCannotWrite(Shown(path), FromSystem(error)));
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd = -1) {
    std::string ignored;
    if (fd_ >= 0) platform::Close(fd_, ignored);
    fd_ = fd;
  }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

QByteArray FolderOf(const QByteArray& relative) {
  const qsizetype slash = relative.lastIndexOf('/');
  return slash < 0 ? QByteArray() : relative.left(slash);
}

// Makes each folder and the folders on its way, each once and outermost first, on a way already
// checked. In path order a folder's parents are either shared with the folder before it, and so
// made, or new: no set of every parent of every folder is needed, which for deep names would
// grow with the square of their length.
void MakeFolders(int root, const QByteArray& rootPath, QList<QByteArray> folders) {
  std::sort(folders.begin(), folders.end(), PathLess);
  QByteArrayView previous;
  for (const QByteArray& folder : std::as_const(folders)) {
    if (folder.isEmpty() || folder == previous) continue;
    for (qsizetype end = SharedNames(previous, folder); end < folder.size();) {
      const qsizetype slash = folder.indexOf('/', end + 1);
      end = slash < 0 ? folder.size() : slash;
      const std::string f = folder.first(end).toStdString();
      std::string error;
      bool existed = false;
      if (platform::MakeFolderAt(root, f, error, &existed)) continue;
      const QByteArray path = rootPath + '/' + folder.first(end);
      if (!existed) CannotWrite(path, error);
      platform::NodeInfo there;
      if (!platform::InspectAt(root, f, false, there, error)) CannotWrite(path, error);
      if (there.type != platform::NodeType::Folder)
        throw EFileError(rsCannotWrite(Shown(path), rsNotAFolder()));
    }
    previous = folder;
  }
}

// Runs of one folder's files, at most kBatchFiles long.
struct Batch {
  std::size_t from, to;  // in order
};

class Pipeline {
 public:
  Pipeline(int root, const QByteArray& rootPath, const std::vector<Target>& targets,
           const WriteContents& contents)
      : root_(root), rootPath_(rootPath), targets_(targets), contents_(contents) {
    // The creation mask decides whether a file can be created with its final permissions.
    mask_ = platform::CreationMask();
    order_.resize(targets.size());
    folderOf_.resize(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
      order_[i] = i;
      folderOf_[i] = FolderOf(targets[i].relative);
    }
    // An archive lists a folder's files together as a rule; this only gathers the exceptions.
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return folderOf_[a] < folderOf_[b]; });
    for (std::size_t i = 0; i < order_.size();) {
      std::size_t j = i + 1;
      while (j < order_.size() && j - i < kBatchFiles && folderOf_[order_[j]] == folderOf_[order_[i]]) ++j;
      batches_.push_back({i, j});
      i = j;
    }
  }

  void Run(int threads) {
    threads = std::clamp<int>(threads, 1, int(std::max<std::size_t>(1, batches_.size())));
    std::vector<std::thread> workers;
    for (int i = 1; i < threads; ++i) workers.emplace_back([this, i] { Work(i); });
    Work(0);
    for (auto& t : workers) t.join();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void Work(int worker) {
    try {
      for (;;) {
        const std::size_t b = next_.fetch_add(1);
        if (b >= batches_.size() || stop_.load()) return;
        WriteBatch(worker, batches_[b]);
      }
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      stop_ = true;
    }
  }

  void WriteBatch(int worker, const Batch& batch) {
    const QByteArray& folder = folderOf_[order_[batch.from]];
    std::string error;
    Descriptor own;
    if (!folder.isEmpty()) {
      own.Reset(platform::OpenFolderAt(root_, folder.toStdString(), error));
      if (own.Get() < 0) CannotWrite(rootPath_ + '/' + folder, error);
    }
    const int dir = folder.isEmpty() ? root_ : own.Get();
    for (std::size_t k = batch.from; k < batch.to && !stop_.load(); ++k) {
      const std::size_t index = order_[k];
      WriteOne(worker, dir, index);
    }
  }

  void WriteOne(int worker, int dir, std::size_t index) {
    const Target& t = targets_[index];
    const QByteArray path = rootPath_ + '/' + t.relative;
    const std::string name = t.relative.mid(t.relative.lastIndexOf('/') + 1).toStdString();
    // With the final permissions at once where the creation mask takes nothing from them; a file
    // just created can be written whatever its permissions say.
    const bool exact = t.mode >= 0 && mask_ && (quint32(t.mode) & *mask_) == 0;
    const quint32 createMode = exact ? quint32(t.mode) : 0666;
    std::string error;
    bool existed = false;
    Descriptor fd(platform::CreateNewFileAt(dir, name, createMode, error, &existed));
    if (fd.Get() < 0 && existed) {
      // A name already in the target is replaced by a new file, never written through: it could
      // be a link that points elsewhere. A folder stays, and the file cannot be made.
      platform::NodeInfo there;
      if (platform::InspectAt(dir, name, false, there, error) && there.type != platform::NodeType::Folder &&
          platform::RemoveFileAt(dir, name, error))
        fd.Reset(platform::CreateNewFileAt(dir, name, createMode, error));
      else
        error = platform::ErrorText(EEXIST);
    }
    if (fd.Get() < 0) CannotWrite(path, error);
    Output out(fd.Get(), path);
    contents_(worker, index, out);
    if (t.modified.isValid()) {
      const qint64 ms = t.modified.toMSecsSinceEpoch();
      const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
      if (!platform::SetTimes(fd.Get(), secs, qint32((ms - secs * 1000) * 1000000), error))
        CannotWrite(path, error);
    }
    if (t.mode >= 0 && !exact && !platform::SetMode(fd.Get(), quint32(t.mode), error))
      CannotWrite(path, error);
    // Delayed write errors (a full disk on some file systems) show up when it closes.
    if (!platform::Close(fd.Release(), error)) CannotWrite(path, error);
  }

  const int root_;
  const QByteArray& rootPath_;
  const std::vector<Target>& targets_;
  const WriteContents& contents_;
  std::optional<quint32> mask_;
  std::vector<std::size_t> order_;    // the targets, a folder's files together
  std::vector<QByteArray> folderOf_;  // each target's folder (shared copies of few strings)
  std::vector<Batch> batches_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::exception_ptr failure_;
};

}  // namespace

void Output::Write(const char* data, qint64 size) {
  std::string error;
  if (!platform::WriteAll(fd_, data, size, error)) CannotWrite(path_, error);
}

void WriteFiles(const QByteArray& root, const QList<QByteArray>& folders, const std::vector<Target>& targets,
                int threads, const WriteContents& contents) {
  std::string error;
  Descriptor rootFd(platform::OpenFolder(root.toStdString(), error));
  if (rootFd.Get() < 0) CannotWrite(root, error);
  // Each folder once, shared with the copies the targets' paths already hold where it can be.
  QList<QByteArray> all = folders;
  for (const Target& t : targets)
    if (QByteArray f = FolderOf(t.relative); all.isEmpty() || all.constLast() != f) all.append(std::move(f));
  MakeFolders(rootFd.Get(), root, std::move(all));
  Pipeline(rootFd.Get(), root, targets, contents).Run(threads);
}

}  // namespace extractpipeline
