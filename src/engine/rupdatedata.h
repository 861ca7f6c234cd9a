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
};
