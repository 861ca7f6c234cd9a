#pragma once
// What the engine tests share: scripted answers, real child processes as games, snapshots of
// folders for byte-for-byte comparisons, and hand-made ZIP files for damaged archives.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "engine/appstate.h"
#include "engine/userprompts.h"
#include "support/fakegame.h"
#include "support/tempenv.h"

// Answers questions from a function (default: no) and keeps every question asked.
class ScriptedPrompts : public UserPrompts {
 public:
  struct Question {
    QString caption, text;
    bool defaultNo = false;  // asked with "No" as the default button
  };
  std::function<bool(const QString& caption, const QString& text)> answer;
  QList<Question> asked;
  QStringList messages;  // the texts of errors and messages shown

  bool AskYesNo(const QString& caption, const QString& text) override;
  bool AskYesNoDefaultNo(const QString& caption, const QString& text) override;
  // Choices are answered by choose (default: -1, the box closed) and kept in asked too, with the
  // choices' texts in choices.
  std::function<int(const QString& text, const QStringList& choices)> choose;
  QList<QStringList> choices;
  int AskChoice(const QString& caption, const QString& text, const QStringList& choiceTexts, int,
                int defaultChoice) override {
    asked.append({caption, text, defaultChoice != 0});
    choices.append(choiceTexts);
    return choose ? choose(text, choiceTexts) : -1;
  }
  void ShowError(const QString&, const QString& text) override { messages << text; }
  void ShowMessage(const QString&, const QString& text, TMsgKind) override { messages << text; }
  void RequestShutdown() override {}
};

// Every entry below folder: folders, files with their bytes, modification time and mode, links
// with their targets. Equal snapshots mean the folder is as it was, byte for byte.
QMap<QString, QByteArray> SnapshotFolder(const QString& folder);

// Entries of a hand-made archive. Everything is stored (method 0) unless method says otherwise.
struct TestZipEntry {
  QString name;
  QByteArray data;
  quint16 flags = 0;        // bit 0: encrypted
  quint16 method = 0;       // stored; other values are written as they are
  bool badCrc = false;      // store a CRC-32 that does not match the data
  QByteArray rawName;       // when set, the name's bytes as stored (name is then ignored)
  quint16 madeBy = 0x031E;  // "version made by": host in the high byte (3 Unix, 0 DOS, 11 NTFS)
  bool utf8 = true;         // the UTF-8 flag
  quint32 unixMode = 0100644;  // type and permissions, for archives made on Unix (0120777: a link)
};
QByteArray MakeZip(const QList<TestZipEntry>& entries);

// Hidden folders left beside a folder by a restore (there must be none afterwards).
QStringList LeftoversBeside(const QString& folder);

// A computer: its own data folder and game list, the shared cloud folder.
struct Computer {
  AppState State;
  Computer(const QString& dataFolder, const QString& cloudFolder);
  RGameList& AddGame(const QString& name, const QString& process, const QString& saveFolder);
};

TDateTime At(int y, int mo, int d, int h, int mi, int s = 0);
