#include "common/regtools.h"

#include <QCoreApplication>

#include "common/errors.h"

namespace {
// Runs a read of the key store and turns its errors into the program's registry error.
template <typename F>
auto Guarded(F read) -> decltype(read()) {
  try {
    return read();
  } catch (const platform::RegistryError& e) {
    throw ERegistryException(QCoreApplication::translate("unittools", "Error al leer la configuración guardada: %1")
                                 .arg(QString::fromStdString(e.what())));
  }
}
}  // namespace

QString RegReadStringDef(platform::Registry& Registry, const QString& Name, const QString& Default) {
  return Guarded([&] {
    const std::string name = Name.toStdString();
    return Registry.ValueExists(name) ? QString::fromStdString(Registry.ReadString(name)) : Default;
  });
}

qint32 RegReadIntegerDef(platform::Registry& Registry, const QString& Name, qint32 Default) {
  return Guarded([&] {
    const std::string name = Name.toStdString();
    return Registry.ValueExists(name) ? Registry.ReadInteger(name) : Default;
  });
}

bool RegReadBoolDef(platform::Registry& Registry, const QString& Name, bool Default) {
  return Guarded([&] {
    const std::string name = Name.toStdString();
    return Registry.ValueExists(name) ? Registry.ReadBool(name) : Default;
  });
}
