/*
 * Turns whatever an installation step throws into the one sentence the error page shows, and
 * builds the StepErrors that steps throw themselves. StartInstall catches the exception and hands
 * it to DescribeStepError, whose result goes to DoShowError.
 */
#include "installer/steperror.h"

#include "installer/setupstrings.h"
#include "platform/filecopy.h"
#include "platform/registry.h"

QString DescribeStepError(const std::exception& e) {
  // The sentence was composed when the error was thrown, so it is passed on as it stands.
  if (auto* step = dynamic_cast<const StepError*>(&e)) return step->Message;
  if (auto* copy = dynamic_cast<const platform::FileCopyError*>(&e)) {
    const QString path = QString::fromStdString(copy->Path());
    // There is no default: a kind without a case here would drop to the last return and show only
    // what().
    switch (copy->What()) {
      case platform::FileCopyError::Kind::Open:
        return rsFileNotRead(path, rsErrnoReason(copy->Errno()));
      case platform::FileCopyError::Kind::Create:
        return rsFileNotCreated(path, rsErrnoReason(copy->Errno()));
      case platform::FileCopyError::Kind::Write:
        return rsFileNotWritten(path, rsErrnoReason(copy->Errno()));
    }
  }
  // A store's own words are the last resort: only errors of its contents come without a file.
  if (auto* store = dynamic_cast<const platform::RegistryError*>(&e)) {
    if (!store->Path().empty())
      return rsSettingsFileFailed(QString::fromStdString(store->Path()), rsErrnoReason(store->Errno()));
    return rsSettingsStoreFailed(QString::fromUtf8(e.what()));
  }
  return rsUnexpectedError(QString::fromUtf8(e.what()));
}

// Thrown in place of a caught RegistryError, so the page names the value, not the store's file and
// errno.
StepError ValueNotWritten(const QString& name) { return StepError(rsValueNotWritten(name)); }
// Callers pass errno as an argument, so it is copied before composing the sentence can change it.
StepError FolderNotCreated(const QString& folder, int error) {
  return StepError(rsFolderNotCreated(folder, rsErrnoReason(error)));
}
StepError FileNotCreated(const QString& path, int error) {
  return StepError(rsFileNotCreated(path, rsErrnoReason(error)));
}
StepError FileNotWritten(const QString& path, int error) {
  return StepError(rsFileNotWritten(path, rsErrnoReason(error)));
}
StepError FileNotDeleted(const QString& path, int error) {
  return StepError(rsFileNotDeleted(path, rsErrnoReason(error)));
}
