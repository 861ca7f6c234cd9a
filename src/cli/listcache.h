#pragma once
// What `sorvane list` showed, kept for the next run: reading 500 games and filing thousands of
// archive names costs more than a launcher or a prompt may wait. The rows hold while the settings
// that shape them, the game list file and the cloud folder are as they were; whether a game runs is
// always looked at anew.
#include <QJsonArray>
#include <QString>
#include <optional>

#include "engine/appstate.h"

// The key of the rows for State's settings (LoadSettings done), the game list file and the cloud
// folder as they are now; empty when there is nothing to key them by.
QString ListCacheKey(const AppState& State);

// The rows kept under Key, or nullopt.
std::optional<QJsonArray> ReadListCache(const AppState& State, const QString& Key);

// Keeps Rows under Key, atomically; a failed write is only a slower next run.
void WriteListCache(const AppState& State, const QString& Key, const QJsonArray& Rows);
