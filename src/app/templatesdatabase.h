#pragma once
// The game-templates database that the main window owns for the whole run: an SQLite connection
// to "GameTemplates.sqlite3" and the transaction the templates window's query belongs to. Nothing
// opens the connection or starts the transaction, so no database file is ever created.
#include <QSqlDatabase>
#include <QString>

inline const QString GameTemplatesFileName = QStringLiteral("GameTemplates.sqlite3");

class TSQLite3Connection {
 public:
  // A connection of its own (each main window has one), registered with the SQLite driver when
  // first asked for; closed.
  TSQLite3Connection();
  ~TSQLite3Connection();
  TSQLite3Connection(const TSQLite3Connection&) = delete;
  TSQLite3Connection& operator=(const TSQLite3Connection&) = delete;

  QString ConnectionName() const { return connectionName; }
  QSqlDatabase Database();  // the registered connection, as it stands
  bool Registered() const { return registered; }

 private:
  QString connectionName;
  bool registered = false;
};

// Qt keeps a transaction on its connection; this names the connection a query's transaction
// belongs to and whether it was started. Nothing starts it.
struct TSQLTransaction {
  explicit TSQLTransaction(TSQLite3Connection& Connection) : Database(Connection) {}
  TSQLite3Connection& Database;
  bool Active = false;
};
