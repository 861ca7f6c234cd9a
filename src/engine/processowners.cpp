/*
 * Treats the first game in list order as the owner of a process name, letter case ignored.
 * ProcessTakenText and EditedProcessClash word the refusal of a new clash, while
 * GamesSharingEarlierProcess flags the later games of a list that already holds one and
 * ReportSharedProcesses warns about them.
 */
#include "engine/processowners.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include "common/constants.h"

// The default Except of -1 equals no index, so the whole list is searched.
qint32 GameUsingProcess(const TGameList& Games, const QString& Process, qint32 Except) {
  for (qint32 i = 0; i < Games.size(); ++i)
    if (i != Except && Games[i].Process.compare(Process, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString rsProcessAlreadyUsed() {
  return QCoreApplication::translate("unitmain",
                                     "El proceso \"%1\" ya lo usa el juego \"%2\". Cada juego necesita un "
                                     "proceso propio: sus copias de seguridad se nombran por él.");
}

QString ProcessTakenText(const TGameList& Games, const QString& Process, qint32 Index) {
  const qint32 other = GameUsingProcess(Games, Process, Index);
  // Both texts go into one arg call, so a "%2" inside a process name is not taken for a
  // placeholder.
  return other < 0 ? QString() : rsProcessAlreadyUsed().arg(Process, Games[other].Name);
}

QString EditedProcessClash(const QStringList& Names, const QStringList& Processes, const QList<bool>& Edited) {
  TGameList rows;
  for (qsizetype i = 0; i < Names.size() && i < Processes.size(); ++i) {
    RGameList game;
    game.Name = Names[i];
    game.Process = Processes[i];
    rows.append(game);
  }
  for (qint32 i = 0; i < rows.size(); ++i)
    if (Edited.value(i)) {
      const QString text = ProcessTakenText(rows, rows[i].Process, i);
      if (!text.isEmpty()) return text;
    }
  return QString();
}

bool SharesEarlierGamesProcess(const TGameList& Games, qint32 Index) {
  if (Index < 0 || Index >= Games.size()) return false;
  // The search includes Index itself. For processes a, b, A, index 2 finds 0 and is shared; index
  // 0 finds itself and is not.
  const qint32 first = GameUsingProcess(Games, Games[Index].Process);
  return first >= 0 && first < Index;
}

QList<bool> GamesSharingEarlierProcess(const TGameList& Games) {
  QList<bool> shared(Games.size(), false);
  QSet<QString> seen;
  seen.reserve(Games.size());
  for (qsizetype i = 0; i < Games.size(); ++i) {
    const QString key = Games[i].Process.toCaseFolded();
    if (seen.contains(key)) shared[i] = true;
    else seen.insert(key);
  }
  return shared;
}

QString rsGamesShareProcess() {
  return QCoreApplication::translate("unitmain",
                                     "Estos juegos de la lista comparten el nombre de proceso; solo se hacen "
                                     "copias de seguridad y restauraciones del primero de cada grupo hasta que "
                                     "cambies el proceso de los demás en \"Gestionar\":\n%1");
}

QString SharedProcessesText(const TGameList& Games) {
  // By the first game of each process name, in list order.
  QHash<QString, qsizetype> group;
  QList<QStringList> names;
  QList<QString> processes;
  for (const RGameList& game : Games) {
    const QString key = game.Process.toCaseFolded();
    auto it = group.constFind(key);
    if (it == group.constEnd()) {
      // The value is the group's position in both names and processes, which must therefore grow
      // together.
      it = group.insert(key, names.size());
      names.append(QStringList());
      processes.append(game.Process);
    }
    names[*it] << u'"' + game.Name + u'"';
  }
  QStringList lines;
  // A group of one is no clash and gets no line.
  for (qsizetype g = 0; g < names.size(); ++g)
    if (names[g].size() > 1) lines << processes[g] + QStringLiteral(": ") + names[g].join(QStringLiteral(", "));
  return lines.isEmpty() ? QString() : rsGamesShareProcess().arg(lines.join(u'\n'));
}

void ReportSharedProcesses(AppState& State, UserPrompts& Prompts) {
  const QString text = SharedProcessesText(State.GameList);
  // Only the last text shown is remembered: a changed set of groups is reported again, an
  // unchanged one is not.
  if (text.isEmpty() || State.ReportedSharedProcesses == text) return;
  State.ReportedSharedProcesses = text;
  Prompts.ShowMessage(ProgramName, text, TMsgKind::Warning);
}
