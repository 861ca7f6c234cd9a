#include "engine/typedfoldertexts.h"

#include <QCoreApplication>

QString rsSaveFolderEmpty() {
  return QCoreApplication::translate("typedfolder", "Indica la carpeta en la que el juego guarda sus partidas.");
}
QString rsFolderNotAbsolute() {
  return QCoreApplication::translate("typedfolder",
                                     "Escribe la ruta completa de la carpeta, empezando por «/» o «~»:\n%1");
}
QString rsFolderIsAFile() {
  return QCoreApplication::translate("typedfolder", "Esto es un archivo, no una carpeta:\n%1");
}
QString rsCreateFolderQuestion() {
  return QCoreApplication::translate("typedfolder", "La carpeta no existe:\n%1\n¿Quieres crearla?");
}
QString rsFolderNotCreated() {
  return QCoreApplication::translate("typedfolder", "No se ha podido crear la carpeta:\n%1");
}
