#include "installer/steperror.h"

#include "platform/filecopy.h"
#include "platform/registry.h"

QString DescribeStepError(const std::exception& e) {
  QString kind = QStringLiteral("Exception");
  if (auto* step = dynamic_cast<const StepError*>(&e)) {
    kind = step->Kind;
  } else if (auto* copy = dynamic_cast<const platform::FileCopyError*>(&e)) {
    switch (copy->What()) {
      case platform::FileCopyError::Kind::Open:
        kind = QStringLiteral("EFOpenError");
        break;
      case platform::FileCopyError::Kind::Create:
        kind = QStringLiteral("EFCreateError");
        break;
      case platform::FileCopyError::Kind::Write:
        kind = QStringLiteral("EWriteError");
        break;
    }
  } else if (dynamic_cast<const platform::RegistryError*>(&e)) {
    kind = QStringLiteral("ERegistryException");
  }
  return kind + QStringLiteral(" / ") + QString::fromStdString(e.what());
}

StepError ValueNotWritten(const QString& name) {
  return StepError(QStringLiteral("ERegistryException"),
                   QStringLiteral("Failed to set data for value \"%1\"").arg(name));
}
