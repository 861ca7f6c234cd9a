#pragma once
// A save folder typed or chosen by the user, checked before it is kept: the path is expanded
// (ExpandTypedPath), must be absolute, and must name a folder, which the user may create here.
// A game whose folder does not exist would lose its first session: the backup finds nothing.
#include <QString>
#include <optional>

#include "engine/typedfoldertexts.h"

class QLineEdit;
class QWidget;

// The expanded folder when it exists or the user had it created; nothing (after saying why, over
// parent) when it is empty, relative, a file, declined or could not be created.
std::optional<QString> AcceptTypedFolder(QWidget* parent, const QString& typed);

// The same for a folder box: on success the box shows the expanded path and true is returned.
bool AcceptTypedFolder(QWidget* parent, QLineEdit* edit);
