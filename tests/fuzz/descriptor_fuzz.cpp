// The update descriptor on any bytes: split into lines and parsed; a level that is not a number
// is EConvertError, nothing else.
#include <QByteArray>

#include "common/errors.h"
#include "engine/updatedescriptor.h"
#include "engine/updates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
  RUpdateData update;
  try {
    ParseUpdateData(SplitLines(body), update);
  } catch (const EConvertError&) {
    return 0;
  }
  (void)LocalStorage(update.FileName);
  return 0;
}
