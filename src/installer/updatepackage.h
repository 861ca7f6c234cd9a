#pragma once
// An update's download, handed by the user's Sorvane to the installed SorvaneSetup, which runs
// as root: "/package=FILE /signature=HEX". The file lies in the user's folder, where the user can
// change it at any moment, so root first takes a private copy of it and checks the copy's
// signature with a key the user cannot set; only a copy that checks out is read any further. The
// downloaded file itself is never run.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryDir;

// The package named by the command line ("/package=..." and "/signature=..."), if any.
struct PackageRequest {
  bool Present = false;
  QString File;
  QString Signature;
};
PackageRequest PackageRequestOf(const QStringList& args);

// The key that signs updates, from where only root writes: the one built into this program,
// else the value "Update Public Key" of the machine's key store, when that store and every
// folder above it are root's alone. Empty when neither gives a key.
QByteArray TrustedUpdateKey();

class UpdatePackage {
 public:
  UpdatePackage(const PackageRequest& request, const QByteArray& publicKey);
  ~UpdatePackage();  // the private copy goes
  UpdatePackage(const UpdatePackage&) = delete;
  UpdatePackage& operator=(const UpdatePackage&) = delete;

  QString CheckedCopy() const { return copy_; }  // empty unless the signature checked out
  QString Error() const { return error_; }

 private:
  QString copy_, error_;
  std::unique_ptr<QTemporaryDir> dir_;
};
