#include "app/templatesdatabase.h"

#include <atomic>

TSQLite3Connection::TSQLite3Connection() {
  static std::atomic<int> counter{0};
  connectionName = QStringLiteral("SQLite3Conn-%1").arg(++counter);
  // Only the settings: opening is what would create the file.
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
  db.setDatabaseName(GameTemplatesFileName);
}

TSQLite3Connection::~TSQLite3Connection() { QSqlDatabase::removeDatabase(connectionName); }

QSqlDatabase TSQLite3Connection::Database() const { return QSqlDatabase::database(connectionName, false); }
