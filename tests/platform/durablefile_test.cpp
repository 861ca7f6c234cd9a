// Putting finished files in place: a commit that must never replace what is already there.
#include "platform/durablefile.h"

#include <gtest/gtest.h>

#include <QFile>

#include "support/tempenv.h"

using namespace platform;

class DurableFile : public TempEnvTest {};

TEST_F(DurableFile, ANoReplaceCommitNeverReplacesAFileThatHoldsTheName) {
  // Both methods must give the same outcomes, so the rounds share their file names and each one
  // first removes what the round before left under them.
  for (const NoReplaceMethod method : {NoReplaceMethod::Best, NoReplaceMethod::LinkThenUnlink}) {
    SCOPED_TRACE(int(method));
    const QString temp = env.Path(".archive.part"), target = env.Path("SVA-game.exe(2401151230).zip");
    QFile::remove(target);
    TempEnv::WriteFile(temp, "this computer's archive");
    TempEnv::WriteFile(target, "another computer's archive");
    std::string error;

    EXPECT_EQ(CommitFileNoReplace(temp.toStdString(), target.toStdString(), error, method),
              CommitOutcome::NameTaken);
    EXPECT_EQ(TempEnv::ReadFile(target), "another computer's archive");
    EXPECT_EQ(TempEnv::ReadFile(temp), "this computer's archive");  // kept for another name

    const QString free = env.Path("SVA-game.exe(2401151231).zip");
    // In the second round the first round's archive still holds this name and would turn the
    // expected Done into NameTaken.
    QFile::remove(free);
    // The refused commit left the temporary file whole, so it can be committed again under the
    // next name without being rewritten.
    EXPECT_EQ(CommitFileNoReplace(temp.toStdString(), free.toStdString(), error, method), CommitOutcome::Done)
        << error;
    EXPECT_EQ(TempEnv::ReadFile(free), "this computer's archive");
    EXPECT_FALSE(QFile::exists(temp));

    // A missing source is Failed, not NameTaken: trying another name would not help.
    EXPECT_EQ(CommitFileNoReplace(env.Path("missing.part").toStdString(), env.Path("x.zip").toStdString(),
                                  error, method),
              CommitOutcome::Failed);
    EXPECT_FALSE(error.empty());
  }
}
