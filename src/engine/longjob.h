#pragma once
// Long file work (packing a backup, swapping in a restore) on a thread of its own, so that the
// calling thread goes on handling its events meanwhile: the window repaints, can be moved, and
// its timers and menu keep answering. One job at a time.
#include <QString>
#include <functional>

#include "engine/appstate.h"
#include "engine/tstatus.h"
#include "engine/zip/zipprogress.h"

// The file work of a job. It runs on the worker thread and must touch nothing the calling thread
// uses, AppState above all: it gets copies of what it needs, and its results are applied once
// RunLongJob has returned. progress is handed on to the archive layer.
using LongJobWork = std::function<void(const ZipProgress& progress)>;

// "Sorvane está guardando o recuperando otra copia...": a job was asked for while one runs.
QString rsJobAlreadyRunning();

// Runs Work on a worker thread and returns once it has ended, rethrowing its error here, so that
// a failure reaches the caller as if the work had run in place. Meanwhile this thread keeps
// handling its events (when it is the application's thread); State.Working is set, so that a
// poll or a sweep started by those events returns at once, and State.ShowJob hears Kind and the
// percentage done on this thread, then -1 when the job has ended. While a job runs, a second one is
// refused with EFileError (rsJobAlreadyRunning) and the first goes on untouched.
void RunLongJob(AppState& State, TStatus Kind, const LongJobWork& Work);

// The index of Game in State's list after a job: GameIndex while that entry is still the same
// game (process and save folder), else the first entry that is, else -1 (removed meanwhile).
qint32 GameAfterJob(const AppState& State, qint32 GameIndex, const RGameList& Game);

// Tests hold a job on its worker thread: Gate runs there before the work. Empty: no hold.
void SetLongJobGateForTesting(std::function<void()> Gate);
