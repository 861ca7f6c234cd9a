// The settings dialog driven as a user drives it: through its real buttons, with the modal loop
// running, and the settings record and the save watched from outside.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/unitconfig.h"
#include "common/i18n.h"
#include "support/modalanswer.h"
#include "support/tempenv.h"
#include "ui_unitconfig.h"
#include "widgets/readablecolor.h"
#include "widgets/shutdown.h"

namespace {

// Baseline record for the fixture. It has a cloud folder, an interval inside the allowed range and
// a language, so a test can tell a kept value from an emptied or defaulted one. Fields not set
// here, such as BackupsToKeep, keep the defaults of RConfig.
RConfig storedConfig() {
  RConfig c;
  c.CloudFolder = "/srv/cloud/Sorvane";
  c.AutoUpdateEnabled = true;
  c.UpdateEnabled = true;
  c.AutoUpdate = true;
  c.AutoUpdateList = false;
  c.UpdateURL = "https://updates.example/sorvane/update.cfg";
  c.UpdateTemplatesURL = "https://updates.example/sorvane/gamelist.cfg";
  c.CloudFolderSweepInterval = 30;
  c.Language = "ca";
  return c;
}

// Compares Modified and the nine fields that storedConfig sets. BackupsToKeep and NotifySuccess
// are not compared, so tests about them check them directly; a field added to storedConfig has to
// be added here too.
bool sameSettings(const RConfig& a, const RConfig& b) {
  return a.Modified == b.Modified && a.CloudFolder == b.CloudFolder &&
         a.AutoUpdateEnabled == b.AutoUpdateEnabled && a.UpdateEnabled == b.UpdateEnabled &&
         a.AutoUpdate == b.AutoUpdate && a.AutoUpdateList == b.AutoUpdateList && a.UpdateURL == b.UpdateURL &&
         a.UpdateTemplatesURL == b.UpdateTemplatesURL &&
         a.CloudFolderSweepInterval == b.CloudFolderSweepInterval && a.Language == b.Language;
}

// Keeps the settings record, a count of saves and a copy of the record as it was at the last save.
// config carries over from one run to the next within a test, so loops over independent cases put
// storedConfig back first.
class ConfigDialogTest : public TempEnvTest {
 protected:
  void SetUp() override {
    env.UnsetEnv("HOMEPATH");
    env.UnsetEnv("SYSTEMDRIVE");
  }
  // The chooser is static and so outlives a test, while the one installed below captures that
  // test's locals by reference. Resetting it here keeps a later test from calling into them.
  void TearDown() override { TFormConfig::SetFolderChooser({}); }

  // Opens the dialog through DoConfigDialog and, once it is up, lets user act on it. The
  // action must close the dialog (OK, Cancel or Escape).
  bool run(const std::function<void(TFormConfig&)>& user, bool language = false) {
    bool acted = false;
    // Queued before DoConfigDialog blocks, so it fires inside the dialog's own event loop. The
    // user action therefore runs while DoConfigDialog is still on the stack, and the captured
    // locals are alive.
    QTimer::singleShot(0, [&] {
      auto* form = qobject_cast<TFormConfig*>(QApplication::activeModalWidget());
      if (!form) return;  // the dialog did not open modally; acted stays false
      acted = true;
      dialog = form;
      user(*form);
    });
    // Stands in for the real save. The copy is taken before Modified is cleared, which lets a test
    // see both the flag that asked for the save and its state afterwards.
    const bool result = DoConfigDialog(nullptr, config, language, [&] {
      ++saves;
      savedConfig = config;
      config.Modified = false;
      return true;
    });
    // Without this, a test whose expectations all sit inside the user action would pass without
    // having run them.
    EXPECT_TRUE(acted) << "the dialog never came up modally";
    return result;
  }

  // A click on the real button also exercises its connection and the checks behind it, which
  // calling accept() on the dialog would bypass.
  static void ok(TFormConfig& f) { QTest::mouseClick(f.form()->BitBtnOk, Qt::LeftButton); }
  static void cancel(TFormConfig& f) { QTest::mouseClick(f.form()->BitBtnCancel, Qt::LeftButton); }

  RConfig config = storedConfig();
  RConfig savedConfig;
  int saves = 0;
  // Turns null by itself when the dialog is deleted, so it can be tested after run has returned.
  QPointer<TFormConfig> dialog;
};

TEST_F(ConfigDialogTest, OkWithoutChangesNeitherCopiesNorSaves) {
  EXPECT_TRUE(run(ok));
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(sameSettings(config, storedConfig()));
  EXPECT_TRUE(dialog.isNull()) << "the dialog must be destroyed after use";
}

TEST_F(ConfigDialogTest, APresetMakesItsFolderInsideTheSyncClientsFolderAndSaysSo) {
  // Three starting points: Dropbox has only the client's folder, MEGA already has the Sorvane
  // folder inside it, and Google Drive has nothing. They lead to a created folder with a message,
  // silent reuse, and a refusal.
  QDir().mkpath(env.Home() + "/Dropbox");
  QDir().mkpath(env.Home() + "/MEGA/Sorvane");
  const struct {
    const char* button;
    QString folder;   // below HOME
    QString message;  // the start of what the button says; empty: nothing
    QString stored;   // the cloud folder after OK
  } cases[] = {
      {"BitBtnDropBox", "Dropbox/Sorvane", "Se ha creado la carpeta de Sorvane:", env.Home() + "/Dropbox/Sorvane"},
      {"BitBtnMega", "MEGA/Sorvane", "", env.Home() + "/MEGA/Sorvane"},
      // No sync client's folder: nothing is made, and the box keeps what it had.
      {"BitBtnGoogleDrive", "GoogleDrive/Sorvane", "No se encuentra la carpeta del servicio", "/srv/cloud/Sorvane"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    config = storedConfig();
    saves = 0;
    QString said;
    run([&](TFormConfig& f) {
      // Armed before the click, because a message box runs its own modal loop and the click does
      // not return until the box is closed.
      const QPointer<QTimer> watch = AnswerNextModal(
          [&](QWidget* w) {
            said = qobject_cast<QMessageBox*>(w)->text();
            ClickButton(w, "Aceptar");
          },
          &f);
      QTest::mouseClick(f.findChild<QPushButton*>(c.button), Qt::LeftButton);
      delete watch.data();  // nothing came up: it must not answer a later box
      f.form()->CheckBoxAutoUpdate->toggle();  // a change, so that OK copies the fields
      ok(f);
    });
    // An empty expected message means that no box may have come up at all; otherwise only the
    // start is compared, since the text may go on after it.
    EXPECT_TRUE(c.message.isEmpty() ? said.isEmpty() : said.startsWith(c.message)) << said.toStdString();
    EXPECT_EQ(config.CloudFolder, c.stored);
    // The stored value doubles as the expectation here: if it is still the baseline folder, the
    // preset was refused and must not have created anything on disk.
    EXPECT_EQ(QDir(env.Home() + "/" + c.folder).exists(), c.stored != "/srv/cloud/Sorvane");
    EXPECT_EQ(config.Language, "ca") << "no language was chosen";
  }
}

TEST_F(ConfigDialogTest, OkAfterAnEditCopiesEveryFieldAsTyped) {
  run([](TFormConfig& f) {
    f.form()->LabeledEditUpdateURL->setText("not a url");
    f.form()->CheckBoxAutoUpdate->setChecked(false);
    f.form()->CheckBoxAutoUpdateGameList->setChecked(true);
    f.form()->LabeledEditGameTemplatesUpdateURL->clear();
    // Covers three things at once: the outer spaces are dropped, the tilde becomes the home
    // folder, and the space inside "at all" survives. The folder does not exist, and it is stored
    // all the same.
    f.form()->LabeledEditCloudFolder->setText("  ~/nowhere/at all ");
    ok(f);
  });
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(savedConfig.CloudFolder, env.Home() + "/nowhere/at all") << "typed paths are expanded";
  EXPECT_FALSE(savedConfig.AutoUpdate);
  EXPECT_TRUE(savedConfig.AutoUpdateList);
  EXPECT_EQ(savedConfig.UpdateURL, "not a url");
  EXPECT_EQ(savedConfig.UpdateTemplatesURL, "");
  // This box was not touched, so the copy made on OK must bring back the 30 it was filled with.
  EXPECT_EQ(savedConfig.CloudFolderSweepInterval, 30);
  EXPECT_TRUE(savedConfig.Modified) << "the save is asked for through Modified";
  EXPECT_FALSE(config.Modified) << "the save clears it";
}

TEST_F(ConfigDialogTest, EachWatchedFieldCountsAsAChange) {
  // One edit per watched widget. Each must really alter the baseline value, as QLineEdit and
  // QSpinBox emit no change signal when set to what they already hold.
  const std::function<void(Ui::TFormConfig*)> edits[] = {
      [](Ui::TFormConfig* u) { u->LabeledEditCloudFolder->setText("/x"); },
      [](Ui::TFormConfig* u) { u->LabeledEditUpdateURL->setText("/x"); },
      [](Ui::TFormConfig* u) { u->LabeledEditGameTemplatesUpdateURL->setText("/x"); },
      [](Ui::TFormConfig* u) { u->CheckBoxAutoUpdate->toggle(); },
      [](Ui::TFormConfig* u) { u->CheckBoxAutoUpdateGameList->toggle(); },
      [](Ui::TFormConfig* u) { u->SpinEditCloudFolderSweepInterval->stepUp(); },
  };
  for (size_t i = 0; i < std::size(edits); ++i) {
    SCOPED_TRACE(i);
    // A fresh form for each edit, since Modified left true by one edit would hide a missing
    // connection in the next. No event loop is needed because the signals arrive directly.
    TFormConfig form(config);
    EXPECT_FALSE(form.Modified) << "filling the dialog is not a change";
    edits[i](form.form());
    EXPECT_TRUE(form.Modified);
  }
}

TEST_F(ConfigDialogTest, ChangingOnlyTheIntervalIsKept) {
  run([](TFormConfig& f) {
    f.form()->SpinEditCloudFolderSweepInterval->stepUp();  // arrow step of 10
    ok(f);
  });
  EXPECT_EQ(saves, 1);
  // The stored 30 plus one arrow step of 10.
  EXPECT_EQ(config.CloudFolderSweepInterval, 40);
}

// A typed interval outside the range is said beside the box at once, and OK says it again and
// keeps the dialog open, rather than the box quietly putting back the old value.
TEST_F(ConfigDialogTest, ATypedIntervalOutOfRangeIsSaidAndNotStored) {
  const QString range = "(de 10 a 3600 s)";
  const QString outside = "El intervalo entre escaneos debe estar entre 10 y 3600 segundos.";
  const struct {
    const char* typed;
    // Both limits are tried together with their nearest neighbours outside: 9 and 10 at the
    // bottom, 3600 and 3601 at the top.
    bool inRange;
  } cases[] = {{"5", false}, {"9", false}, {"3601", false}, {"10", true}, {"3600", true}, {"45", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    config = storedConfig();
    saves = 0;
    run([&](TFormConfig& f) {
      QSpinBox* box = f.form()->SpinEditCloudFolderSweepInterval;
      EXPECT_EQ(f.form()->LabelIntervalRange->text(), range);
      auto* edit = box->findChild<QLineEdit*>();
      ASSERT_NE(edit, nullptr);
      box->setFocus();
      // Selecting everything makes the typed digits replace the old number; otherwise they would
      // be inserted into the text already there.
      edit->selectAll();
      QTest::keyClicks(edit, c.typed);
      // Checked without Enter or a change of focus, so the label has to follow the keystrokes
      // themselves. The next line requires the same text in the accessible description.
      EXPECT_EQ(f.form()->LabelIntervalRange->text(), c.inRange ? range : outside);
      EXPECT_TRUE(box->accessibleDescription().contains(f.form()->LabelIntervalRange->text()));
      QString said;
      QPointer<QTimer> watch = AnswerNextModal([&](QWidget* w) {
        if (auto* m = qobject_cast<QMessageBox*>(w)) said = m->text();
        ClickButton(w, "Aceptar");
      }, &f);
      ok(f);
      if (c.inRange) {
        EXPECT_FALSE(f.isVisible());
        // A valid number brings up no box, so the waiting answer is still armed and has to be
        // removed. The dialog has already closed, hence the return before cancel.
        delete watch.data();
        return;
      }
      EXPECT_EQ(said, outside);
      ASSERT_TRUE(f.isVisible());
      // The focus may rest on the spin box or on the line edit inside it; both let the user
      // correct the number straight away.
      EXPECT_TRUE(f.focusWidget() == box || box->isAncestorOf(f.focusWidget()));
      // OK was refused, so the modal loop is still running and run would not return without this.
      cancel(f);
    });
    // After a refused 5 the record still holds 30, while an accepted 45 is stored as 45 with one
    // save.
    EXPECT_EQ(config.CloudFolderSweepInterval, c.inRange ? QString(c.typed).toInt() : 30);
    EXPECT_EQ(saves, c.inRange ? 1 : 0);
  }
}

// With 5 stored, the box shows 10. OK alone leaves 5 in the record, but once the folder is edited
// OK copies all the boxes, and 10 replaces the 5.
TEST_F(ConfigDialogTest, IntervalOutsideTheRangeIsShownClampedAndStoredOnlyWithAChange) {
  const struct { qint32 stored, shown; } cases[] = {{5, 10}, {0, 10}, {-7, 10}, {3601, 3600}, {100000, 3600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    config = storedConfig();
    config.CloudFolderSweepInterval = c.stored;
    saves = 0;
    run([&](TFormConfig& f) {
      EXPECT_EQ(f.form()->SpinEditCloudFolderSweepInterval->value(), c.shown);
      ok(f);
    });
    EXPECT_EQ(saves, 0) << "the clamping alone is not the user's change";
    EXPECT_EQ(config.CloudFolderSweepInterval, c.stored);

    // Starts from the out-of-range value again, because the first run left the record alone.
    run([](TFormConfig& f) {
      f.form()->LabeledEditCloudFolder->setText("/elsewhere");
      ok(f);
    });
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(config.CloudFolderSweepInterval, c.shown);
  }
}

TEST_F(ConfigDialogTest, CancelAndEscapeLeaveTheSettingsUntouched) {
  // Three ways out that must all count as cancelling: the button, the Escape key and closing the
  // window.
  const std::function<void(TFormConfig&)> closers[] = {
      cancel,
      [](TFormConfig& f) { QTest::keyClick(&f, Qt::Key_Escape); },
      [](TFormConfig& f) { f.close(); },
  };
  for (size_t i = 0; i < std::size(closers); ++i) {
    SCOPED_TRACE(i);
    config = storedConfig();
    const bool result = run([&](TFormConfig& f) {
      // Changes a text, a switch, a number and the chosen language, so that a leak of any of these
      // kinds into the record would show.
      f.form()->LabeledEditCloudFolder->clear();
      f.form()->CheckBoxAutoUpdate->setChecked(false);
      f.form()->SpinEditCloudFolderSweepInterval->setValue(600);
      f.form()->ScrollBox->setProperty("Tag", 1);
      closers[i](f);
    });
    // The result speaks of the record, not of the box, which was cleared just above.
    EXPECT_TRUE(result) << "the stored cloud folder is still set";
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(sameSettings(config, storedConfig()));
  }
}

// The runs build on each other: the record starts without a folder, gains "/srv/new" in the third
// run and loses it again in the fourth. The order of the calls matters.
TEST_F(ConfigDialogTest, ResultTellsWhetherACloudFolderIsSet) {
  config.CloudFolder.clear();
  EXPECT_FALSE(run(cancel));
  EXPECT_FALSE(run(ok));
  EXPECT_TRUE(run([](TFormConfig& f) {
    f.form()->LabeledEditCloudFolder->setText("/srv/new");
    ok(f);
  }));
  EXPECT_FALSE(run([](TFormConfig& f) {
    f.form()->LabeledEditCloudFolder->clear();
    ok(f);
  }));
  EXPECT_EQ(config.CloudFolder, "");
}

TEST_F(ConfigDialogTest, WhileTheEndIsPendingTheDialogClosesAtOnceAsCancelled) {
  Shutdown::Request();
  bool shown = false;
  // Fires on every pass of the event loop. If a dialog did come up, it is noted and closed, so the
  // test fails instead of hanging.
  QTimer* watch = new QTimer;
  QObject::connect(watch, &QTimer::timeout, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      shown = true;
      w->close();
    }
  });
  watch->start(0);
  const bool result = DoConfigDialog(nullptr, config, false, [&] { return ++saves, true; });
  // Gives the watcher one more chance to see a dialog left open after the call.
  QApplication::processEvents();
  delete watch;
  // The request is global state; it is withdrawn before the checks so that later tests do not
  // start with the end pending.
  Shutdown::ResetForTests();
  EXPECT_FALSE(shown);
  // Closing as cancelled still reports the stored cloud folder, as the Cancel button does.
  EXPECT_TRUE(result);
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(sameSettings(config, storedConfig()));
}

TEST_F(ConfigDialogTest, AutomaticUpdatesSwitchedOffGreysTheBoxesAndShowsTheNotice) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    config.AutoUpdateEnabled = enabled;
    TFormConfig form(config);
    // isVisible is true only when all the parents are shown as well, so the form must be shown and
    // the updates page made current before the notice is checked.
    form.show();
    auto* u = form.form();
    u->PageControl->setCurrentWidget(u->TabSheetUpdates);
    EXPECT_EQ(u->CheckBoxAutoUpdate->isEnabled(), enabled);
    EXPECT_EQ(u->CheckBoxAutoUpdateGameList->isEnabled(), enabled);
    EXPECT_EQ(u->LabelAutoUpdatesDisabled->isVisible(), !enabled);
    // A palette holds a separate colour for disabled widgets; this checks that the warning colour
    // was set there too.
    EXPECT_EQ(u->LabelAutoUpdatesDisabled->palette().color(QPalette::Disabled, QPalette::WindowText),
              WarningColor(form.palette()));
    EXPECT_TRUE(u->LabeledEditUpdateURL->isEnabled()) << "only the automatic switches are locked";
  }
}

TEST_F(ConfigDialogTest, OpensOnTheLanguagePageOnlyWhenAsked) {
  for (const bool language : {false, true}) {
    SCOPED_TRACE(language);
    run(
        [&](TFormConfig& f) {
          EXPECT_EQ(f.form()->PageControl->currentWidget(),
                    language ? f.form()->TabSheetLanguages : f.form()->TabSheetCloudFolder);
          cancel(f);
        },
        language);
  }
}

TEST_F(ConfigDialogTest, BrowseStartsAtTheTypedFolderAndKeepsItWhenCancelled) {
  QString startedAt;
  QString answer = "/media/cloud/Sorvane";
  // The chooser reads answer by reference, so changing the variable later changes what the next
  // click gets.
  TFormConfig::SetFolderChooser([&](QWidget*, const QString& start) {
    startedAt = start;
    return answer;
  });
  TFormConfig form(config);
  QTest::mouseClick(form.form()->BitBtnCloudFolderBrowse, Qt::LeftButton);
  EXPECT_EQ(startedAt, "/srv/cloud/Sorvane");
  EXPECT_EQ(form.form()->LabeledEditCloudFolder->text(), "/media/cloud/Sorvane");
  EXPECT_TRUE(form.Modified);

  // An empty path is how the chooser reports a cancel. The box must keep its text, and the second
  // start shows that browsing begins at the folder in the box, not the stored one.
  answer.clear();  // the user cancels
  QTest::mouseClick(form.form()->BitBtnCloudFolderBrowse, Qt::LeftButton);
  EXPECT_EQ(startedAt, "/media/cloud/Sorvane");
  EXPECT_EQ(form.form()->LabeledEditCloudFolder->text(), "/media/cloud/Sorvane");
}

TEST_F(ConfigDialogTest, ChosenLanguageIsStoredOnOkAndOnlyThen) {
  // Languages is a global list; the test swaps in its own and puts the old one back at the end.
  const QList<TLanguages> saved = Languages;
  Languages = {{"es", "Castellano", "Castellano", ""},
               {"en", "English", "Inglés", ""},
               {"ca", "Català", "Catalán", ""},
               {"", "None", "Ninguno", ""}};
  // The tag is an index into Languages: 1 gives "en", and 3 gives the entry whose code is empty, a
  // real choice that is stored as such. With -1 nothing was chosen, so "ca" stays and nothing is
  // saved.
  const struct {
    int tag;
    QString language;
  } cases[] = {{1, "en"}, {3, ""}, {-1, "ca"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    config = storedConfig();
    saves = 0;
    run([&](TFormConfig& f) {
      f.form()->ScrollBox->setProperty("Tag", c.tag);
      ok(f);
    });
    EXPECT_EQ(config.Language, c.language);
    EXPECT_EQ(saves, c.tag == -1 ? 0 : 1) << "a language choice alone is a change";
    EXPECT_EQ(config.CloudFolder, storedConfig().CloudFolder);
  }
  Languages = saved;
}

TEST_F(ConfigDialogTest, DialogIsDestroyedWhenTheSaveFails) {
  QPointer<TFormConfig> seen;
  // Drives the dialog by itself instead of through run, whose save always succeeds.
  QTimer::singleShot(0, [&] {
    seen = qobject_cast<TFormConfig*>(QApplication::activeModalWidget());
    if (seen) {
      seen->form()->LabeledEditCloudFolder->setText("/x");
      ok(*seen);
    }
  });
  // The owner would delete a leftover dialog at the end of its own life, so both checks are made
  // while it still exists.
  QWidget owner;
  EXPECT_THROW(DoConfigDialog(&owner, config, false, []() -> bool { throw std::runtime_error("disk full"); }),
               std::runtime_error);
  EXPECT_TRUE(seen.isNull());
  EXPECT_TRUE(owner.findChildren<TFormConfig*>().isEmpty());
}

TEST_F(ConfigDialogTest, EveryControlHasANameForScreenReaders) {
  TFormConfig form(config);
  form.show();
  for (QWidget* w : form.findChildren<QWidget*>()) {
    if (qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;  // the spin box's own editor
    // Only widgets that a user operates need a name; labels, frames and plain containers are
    // passed over.
    if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) && !qobject_cast<QSpinBox*>(w) &&
        !qobject_cast<QScrollArea*>(w) && !qobject_cast<QTabWidget*>(w))
      continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << w->objectName().toStdString();
  }
}

}  // namespace

TEST_F(ConfigDialogTest, ANewUserIsOfferedTwentyKeptCopiesAndExistingSettingsKeepAll) {
  // Existing settings: "Todas" (0) stays, and nothing is saved without a change.
  run([](TFormConfig& f) {
    EXPECT_EQ(f.form()->SpinEditBackupsToKeep->value(), 0);
    EXPECT_EQ(f.form()->SpinEditBackupsToKeep->text(), "Todas");
    EXPECT_EQ(f.form()->SpinEditBackupsToKeep->accessibleName(), "Copias que se conservan por juego:");
    ok(f);
  });
  EXPECT_EQ(saves, 0);
  // storedConfig does not set this field, so the 0 shown and kept is the default of RConfig.
  EXPECT_EQ(config.BackupsToKeep, 0);

  // The first run (no cloud folder yet) offers 20; choosing the folder stores it.
  config = RConfig();
  run([](TFormConfig& f) {
    EXPECT_EQ(f.form()->SpinEditBackupsToKeep->value(), 20);
    f.form()->LabeledEditCloudFolder->setText("/srv/cloud");
    ok(f);
  });
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(config.BackupsToKeep, 20);

  // A changed number alone is kept.
  run([](TFormConfig& f) {
    f.form()->SpinEditBackupsToKeep->setValue(3);
    ok(f);
  });
  // The count goes on from the run before: one save for the folder and one for the number. This
  // run also starts from the record that run left behind, with 20 copies and a folder.
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(config.BackupsToKeep, 3);
}

TEST_F(ConfigDialogTest, TheLogInStartIsTheAutostartEntryAndFollowsTheDesktopsOwnSwitch) {
  const QString entry = env.ConfigHome() + "/autostart/Sorvane.desktop";
  // Starts as true so that the first check for false also proves that the lambda ran. It notes the
  // state the box opened with, before toggling it.
  bool shown = true;
  const auto toggle = [&](TFormConfig& f) {
    shown = f.form()->CheckBoxAutostart->isChecked();
    f.form()->CheckBoxAutostart->toggle();
    ok(f);
  };
  run(toggle);
  EXPECT_FALSE(shown);
  EXPECT_TRUE(TempEnv::ReadFile(entry).contains(" /minimized\n")) << "written at once on OK";
  EXPECT_EQ(saves, 0) << "the entry is no setting of the record";

  // Switched off in the desktop's own settings: shown off, and switched on again only when asked.
  TempEnv::WriteFile(entry, TempEnv::ReadFile(entry) + "Hidden=true\n");
  run([&](TFormConfig& f) {
    shown = f.form()->CheckBoxAutostart->isChecked();
    ok(f);
  });
  EXPECT_FALSE(shown);
  // OK without touching the box must leave the entry alone, or opening the settings would undo the
  // desktop's switch.
  EXPECT_TRUE(TempEnv::ReadFile(entry).contains("Hidden=true"));
  run(toggle);
  EXPECT_FALSE(TempEnv::ReadFile(entry).contains("Hidden=true"));
  // The box now opens switched on, so this toggle switches it off, which deletes the entry instead
  // of marking it hidden.
  run(toggle);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(ConfigDialogTest, TheNoticeForMadeJobsIsASetting) {
  // Set to true before the dialog opens, so the test covers both directions: the box shows the
  // record, and the toggled box is written back.
  config.NotifySuccess = true;
  run([](TFormConfig& f) {
    EXPECT_TRUE(f.form()->CheckBoxNotifySuccess->isChecked());
    f.form()->CheckBoxNotifySuccess->toggle();
    ok(f);
  });
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(savedConfig.NotifySuccess);
}
