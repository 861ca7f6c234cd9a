#pragma once
#include <QString>

// One parsed update descriptor.
struct RUpdateData {
  QString NewVersion;
  QString Channel;
  QString DownloadURL;
  QString FileName;
  QString Parameters;
  QString RequiredVersion;
  qint32 AntiHammering = 0;
  // Hex of the detached Ed25519 signature of the installer file; without a valid one the
  // installer is never started.
  QString Signature;
};
