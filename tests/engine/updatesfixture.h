/*
 * Gives an update test its own surroundings: a local HTTP server, an AppState whose two update
 * addresses point at it, prompts answered from a list, and a key pair whose public half is in
 * Services. A test scripts replies with Serve, takes the object under test from Updates(), then
 * reads what happened from Requests(), Prompts.Shown, Started and Busy. The callbacks in Services
 * write into the fixture, so they need it alive.
 */
#pragma once
// A local update server, scripted answers and a signing key for the update tests.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include "engine/appstate.h"
#include "engine/updates.h"
#include "engine/userprompts.h"
#include "platform/elevation.h"
#include "support/httpserver.h"
#include "support/tempenv.h"
#include "support/testkeypair.h"

// Readable failure messages for the Qt values these tests compare.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << "{";
  for (const QString& s : l) *os << " \"" << s.toStdString() << "\"";
  *os << " }";
}

// Answers questions from a script and writes down everything shown.
class UpdateScriptedPrompts : public UserPrompts {
 public:
  QStringList Shown;
  QList<bool> Answers;  // for AskYesNo, in order; no answer left counts as closing the box
  bool AskYesNo(const QString& caption, const QString& text) override {
    Shown << "ask|" + caption + "|" + text;
    // Answers run out to false: with {true, false}, three questions get true, false, false. The
    // empty check comes first because takeFirst needs an element.
    return !Answers.isEmpty() && Answers.takeFirst();
  }
  // Logged with the same "ask|" as AskYesNo, so Shown does not tell which of the two was called.
  bool AskYesNoDefaultNo(const QString& caption, const QString& text) override {
    return AskYesNo(caption, text);
  }
  void ShowError(const QString& caption, const QString& text) override {
    Shown << "error|" + caption + "|" + text;
  }
  void ShowMessage(const QString& caption, const QString& text, TMsgKind kind) override {
    const char* k = kind == TMsgKind::Information ? "info" : kind == TMsgKind::Warning ? "warning" : "error";
    Shown << QString(k) + "|" + caption + "|" + text;
  }
  void RequestShutdown() override { Shown << "shutdown"; }
};

class UpdatesTest : public TempEnvTest {
 protected:
  UpdatesTest() {
    State.Config.UpdateEnabled = State.Config.AutoUpdateEnabled = true;
    State.Config.AutoUpdate = State.Config.AutoUpdateList = true;
    State.Config.UpdateURL = Url("/sorvane/update.cfg");
    State.Config.UpdateTemplatesURL = Url("/sorvane/gamelist.cfg");
    Services.DescriptorTimeouts.ConnectSeconds = 2;
    Services.DescriptorTimeouts.LowSpeedSeconds = 1;
    Services.DescriptorTimeouts.TotalSeconds = 2;
    // Copied once the three values are set; a test that changes DescriptorTimeouts later must
    // change DownloadTimeouts too.
    Services.DownloadTimeouts = Services.DescriptorTimeouts;
    Services.PublicKeyHex = Keys.PublicHex();
    // The tests run as root; the start goes straight to the program whoever runs them.
    Services.RunAsAdmin = [this](const QString& path, const QString& params) {
      // Noted before the start, so Started also holds a program that then fails to start.
      Started << path + "|" + params;
      platform::ElevationMethod direct;
      direct.AlreadyElevated = true;
      return platform::RunAsAdmin(path.toStdString(), params.toStdString(), direct);
    };
    Services.SetBusy = [this](bool busy) { Busy << busy; };
  }

  static QDir MakeServerRoot(TempEnv& e) {
    QDir().mkpath(e.Path("server"));
    return QDir(e.Path("server"));
  }
  QString Url(const char* path) const { return QString::fromStdString(server.Url(path)); }
  void Serve(const char* path, int status, const QByteArray& body) {
    server.Route(path, status, body.toStdString());
  }
  QStringList Requests() const {
    QStringList out;
    for (const auto& r : server.Requests()) out << QString::fromStdString(r);
    return out;
  }
  TUpdates Updates() { return TUpdates(State, Prompts, Services); }

  // Declared before server because members are built in this order and server takes its path; env
  // belongs to the base class and already exists. The constructor body runs after them all, which
  // lets it call Url.
  QDir serverRoot = MakeServerRoot(env);
  TestHttpServer server{serverRoot.path().toStdString()};
  AppState State;
  UpdateScriptedPrompts Prompts;
  UpdateServices Services;
  KeyPair Keys;
  QStringList Started;
  QList<bool> Busy;
};
