#pragma once
// The files a self-contained SorvaneSetup installs, carried as a ZIP archive appended to its own
// program file (made by sorvane-bundle). They are unpacked into a private folder, never beside
// the program: a download lies in a temporary folder where anybody may put files of their own.
#include <QString>
#include <memory>

class QTemporaryDir;

class SetupPayload {
 public:
  // Looks for an archive appended to file (the running program's own file, named shownName in
  // messages) and unpacks it into a new folder below the temporary folder that only this
  // account can enter.
  SetupPayload(const QString& file, const QString& shownName);
  ~SetupPayload();  // the private folder goes, with everything in it
  SetupPayload(const SetupPayload&) = delete;
  SetupPayload& operator=(const SetupPayload&) = delete;

  bool Found() const { return found_; }     // the file carries an archive, whole or not
  QString Folder() const;                   // where its files lie; empty when none or unusable
  QString Error() const { return error_; }  // why an archive that is there cannot be used

 private:
  bool found_ = false;
  QString error_;
  std::unique_ptr<QTemporaryDir> dir_;
};
