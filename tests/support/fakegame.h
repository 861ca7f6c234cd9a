#pragma once
// A harmless program (a copy of sleep) running under a game's executable name, for tests of the
// process monitor. Names are unique per test so that games of tests running side by side never
// meet. Header only, like the other helpers that need more than the support library links.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/processes.h"

class FakeGame {
 public:
  // Copies sleep into folder as exeName and starts it; with argv0 set, the process is started under
  // that argv[0] (as Wine shows a Windows game: "C:\Games\Foo\game.exe"). Returns once the process
  // shows in the process list.
  FakeGame(const QString& folder, const QString& exeName, const QString& argv0 = {}) {
    QDir().mkpath(folder);
    const QString exe = folder + u'/' + exeName;
    QFile::remove(exe);
    if (!QFile::copy("/bin/sleep", exe)) throw std::runtime_error("cannot copy sleep");
    process_ = std::make_unique<QProcess>();
    if (argv0.isEmpty()) {
      process_->start(exe, {"600"});
      name_ = exeName;
    } else {
      // bash replaces itself with the game under the given argv[0]; the pid stays the same.
      process_->start("bash", {"-c", "exec -a \"$0\" \"$1\" 600", argv0, exe});
      name_ = argv0.mid(std::max(argv0.lastIndexOf(u'/'), argv0.lastIndexOf(u'\\')) + 1);
    }
    if (!process_->waitForStarted(10000)) throw std::runtime_error("cannot start the fake game");
    for (int i = 0; i < 3000 && !Listed(); ++i) QThread::msleep(10);
    if (!Listed()) throw std::runtime_error("the fake game never showed up in /proc");
  }
  ~FakeGame() { Stop(); }
  FakeGame(const FakeGame&) = delete;
  FakeGame& operator=(const FakeGame&) = delete;

  // Kills the process and waits until it has been reaped and is gone from the process list.
  void Stop() {
    if (!process_ || process_->state() == QProcess::NotRunning) return;
    process_->kill();
    process_->waitForFinished(10000);
    for (int i = 0; i < 3000 && Listed(); ++i) QThread::msleep(10);
  }

  static QString UniqueExeName(const QString& stem) {
    return stem + u'-' + QString::number(QRandomGenerator::global()->bounded(100000, 999999)) + ".exe";
  }

 private:
  bool Listed() const {
    const auto names = platform::RunningProcessNames();
    return std::find(names.begin(), names.end(), name_.toStdString()) != names.end();
  }
  std::unique_ptr<QProcess> process_;
  QString name_;
};
