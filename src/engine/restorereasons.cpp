#include "engine/restorereasons.h"

#include <QCoreApplication>
#include <cerrno>

#include "common/pathtools.h"
#include "platform/rawfiles.h"

QString ReadableRestoreError(QString text, const QByteArray& work, const QByteArray& folder) {
  if (!work.isEmpty()) {
    text.replace(ShownPath(work + "/new"), ShownPath(folder));
    text.replace(ShownPath(work), ShownPath(folder));
  }
  const struct {
    int error;
    QString (*reason)();
  } reasons[] = {
      {ENOSPC, [] { return QCoreApplication::translate("unitmain", "no queda espacio en el disco"); }},
      {EDQUOT,
       [] {
         return QCoreApplication::translate("unitmain", "no queda espacio en el disco (cuota del usuario)");
       }},
      {EACCES, [] { return QCoreApplication::translate("unitmain", "no hay permiso para escribir ahí"); }},
      {EPERM, [] { return QCoreApplication::translate("unitmain", "no hay permiso para escribir ahí"); }},
      {EROFS, [] { return QCoreApplication::translate("unitmain", "el disco es de solo lectura"); }},
      // Exact duplicates are refused before: a name that is taken when it is created differs
      // from another only in letter case on a file system that does not tell them apart.
      {EEXIST,
       [] {
         return QCoreApplication::translate(
             "unitmain",
             "dos nombres de la copia solo se diferencian en mayúsculas y minúsculas, y este "
             "sistema de archivos no los distingue");
       }},
      {ENAMETOOLONG,
       [] {
         return QCoreApplication::translate("unitmain",
                                            "el nombre es demasiado largo para este sistema de archivos");
       }},
      {EILSEQ,
       [] { return QCoreApplication::translate("unitmain", "el sistema de archivos no admite ese nombre"); }},
      {EINVAL,
       [] { return QCoreApplication::translate("unitmain", "el sistema de archivos no admite ese nombre"); }},
      {ENOENT,
       [] { return QCoreApplication::translate("unitmain", "el sistema de archivos no admite ese nombre"); }},
      {ENOSYS,
       [] {
         return QCoreApplication::translate("unitmain", "el sistema de archivos no admite esta operación");
       }},
      {EOPNOTSUPP,
       [] {
         return QCoreApplication::translate("unitmain", "el sistema de archivos no admite esta operación");
       }},
      {EIO, [] { return QCoreApplication::translate("unitmain", "error de lectura o escritura del disco"); }},
  };
  for (const auto& r : reasons) {
    const QString system = QString::fromLocal8Bit(platform::ErrorText(r.error).c_str());
    // Whole reasons only: they end the text or a clause.
    for (const QString& end : {QStringLiteral(";"), QStringLiteral(")"), QStringLiteral(".")})
      text.replace(system + end, r.reason() + end);
    if (text.endsWith(system)) text = text.chopped(system.size()) + r.reason();
  }
  return text;
}
