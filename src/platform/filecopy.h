#pragma once
// Whole-file copies for the installer. Every copy is atomic: it is written to a temporary file
// beside its destination, flushed and renamed into place, so the destination is only ever the
// old file or the complete new one.
#include <cerrno>
#include <stdexcept>
#include <string>

namespace platform {

// A file that could not be copied. what() is the message of the file facility, in English:
// Unable to open file "<path>", Unable to create file "<path>", Unable to write to file "<path>".
class FileCopyError : public std::runtime_error {
 public:
  enum class Kind {
    Open,    // the source is missing or cannot be read
    Create,  // the destination cannot be created (no folder, no permission)
    Write,   // writing the copy failed (disk full)
  };
  // error: the errno of the call that failed (0 when no call set one).
  FileCopyError(Kind kind, const std::string& path, int error = errno);
  Kind What() const { return kind_; }
  const std::string& Path() const { return path_; }
  int Errno() const { return errno_; }

 private:
  Kind kind_;
  std::string path_;
  int errno_;
};

// Copies the file Source to Destination (a file path), replacing a file there. The copy keeps
// the source's permission bits (so a program stays executable) and, with PreserveTime, its
// modification time; otherwise it gets the time of copying. The source is opened up to three
// times 10 ms apart. Raises FileCopyError; on failure nothing is left behind.
void CopyFile(const std::string& Source, const std::string& Destination, bool PreserveTime);

// Copies the files directly in SourceDir (not its subfolders) whose names match Mask into the
// existing folder Destination under their own names, in name order. Mask holds wildcard masks
// ("*", "?") separated by ";", matched without regard to letter case as Windows does ("*.*" and
// "name.*" also match names without an extension); an empty mask matches every file. Hidden
// files are files too. With ExceptionOnError a file that cannot be copied raises FileCopyError
// and ends the copy; without it that file is skipped and the others are copied. A missing
// SourceDir copies nothing.
void CopyFiles(const std::string& SourceDir, const std::string& Mask, const std::string& Destination,
               bool PreserveTime, bool ExceptionOnError);

// Whether Name matches one of the masks of Mask, by the rules of CopyFiles.
bool MatchesMask(const std::string& Name, const std::string& Mask);

}  // namespace platform
