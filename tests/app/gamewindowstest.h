#pragma once
// What the tests of the game management windows share: a main window started in a home of its
// own with a cloud folder and a game list, and a way to act on a window while it runs modally.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTest>
#include <functional>

#include "app/unitmain.h"
#include "common/datetimetext.h"
#include "support/modalanswer.h"
#include "support/tempenv.h"
#include "widgets/guardedapplication.h"
#include "widgets/shutdown.h"

class GameWindowsTest : public TempEnvTest {
 protected:
  void SetUp() override {
    Shutdown::ResetForTests();
    SetRegionalSettingsForTesting(QLocale("es_ES"));
    TFormMain::TrayHostAvailable = [] { return true; };
    GuardedApplication::SetErrorReporter([this](const QString& text) { errors << text; });
    QDir().mkpath(cloud);
    TempEnv::WriteFile(
        env.Work() + "/Sorvane.ini",
        QStringLiteral("[Cloud]\nFolder=%1\n[Update]\nAuto=0\nAutoList=0\n[Misc]\nDevVerWarning=0\n")
            .arg(cloud)
            .toUtf8());
  }
  void TearDown() override {
    delete main;
    GuardedApplication::SetErrorReporter({});
    SetRegionalSettingsForTesting(std::nullopt);
    Shutdown::ResetForTests();
    TFormMain::TrayHostAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  }

  // The game list file, written before the main window starts.
  void WriteGameList(const QByteArray& ini) { TempEnv::WriteFile(ListFile(), ini); }
  QString ListFile() const { return env.ConfigHome() + "/Sorvane/SorvaneList.ini"; }

  void StartMain() {
    main = new TFormMain({"/IgnoreBadExePath"});
    main->StopProcessMonitor();  // no poll or sweep unless a test runs one
  }

  // Calls open(), which shows a modal T, and lets user act on the window once it is up. The
  // user must close it. Returns whether a T came up.
  template <class T>
  bool Drive(const std::function<void()>& open, const std::function<void(T&)>& user) {
    bool seen = false;
    AnswerNextModal([&](QWidget* w) {
      auto* window = qobject_cast<T*>(w);
      if (!window) {
        w->close();
        return;
      }
      seen = true;
      user(*window);
    });
    open();
    return seen;
  }

  // Answers the next message box with the button `answer` and keeps its text.
  QTimer* Answer(QWidget* except, const QString& answer, QString* text = nullptr) {
    return AnswerNextModal(
        [answer, text](QWidget* w) {
          if (auto* box = qobject_cast<QMessageBox*>(w); box && text) *text = box->text();
          ClickButton(w, answer);
        },
        except);
  }

  QString cloud = env.Path("cloud");
  QPointer<TFormMain> main;
  QStringList errors;
};
