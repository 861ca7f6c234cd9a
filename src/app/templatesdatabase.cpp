#include "app/templatesdatabase.h"

#include <atomic>

TSQLite3Connection::TSQLite3Connection() {
  static std::atomic<int> counter{0};
  connectionName = QStringLiteral("SQLite3Conn-%1").arg(++counter);
}

TSQLite3Connection::~TSQLite3Connection() {
  if (registered) QSqlDatabase::removeDatabase(connectionName);
}

QSqlDatabase TSQLite3Connection::Database() {
  // Registered on first use: the SQLite driver and its library stay out of memory for the runs
  // (nearly all of them) that never open the templates window.
  if (!registered) {
    // Only the settings: opening is what would create the file.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(GameTemplatesFileName);
    registered = true;
  }
  return QSqlDatabase::database(connectionName, false);
}
