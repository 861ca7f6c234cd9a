#pragma once
// The commands of sorvane; each takes the words after its name and returns the exit code.
#include <QStringList>

int RunList(const QStringList& Args);
int RunBackup(const QStringList& Args);
int RunRestore(const QStringList& Args);
int RunUndo(const QStringList& Args);
int RunAdd(const QStringList& Args);
int RunRemove(const QStringList& Args);
int RunEnable(const QStringList& Args, bool Enable);
int RunWrap(const QStringList& Args);
