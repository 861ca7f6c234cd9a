/*
 * Checks that keys and signatures are accepted only as their exact number of hex digits, and that
 * the sorvane-sign program and the library functions agree. The tool test is one chain: keygen
 * writes the secret and prints the public key, sign prints a signature for a file, and both
 * VerifyFileSignature and the tool's verify judge it before and after one byte of that file
 * changes.
 */
#include "engine/updatesignature.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "support/tempenv.h"

TEST(UpdateSignature, KeysAndSignaturesAreExactlyTheirHexDigits) {
  const QString key(64, 'a');
  EXPECT_EQ(PublicKeyFromHex(key), QByteArray(32, '\xaa'));
  EXPECT_EQ(PublicKeyFromHex(QString(64, 'F')), QByteArray(32, '\xff'));
  // The first three have the wrong length; the other three have 64 characters, one of them no hex
  // digit, so a length check alone would let them pass.
  for (const QString& bad : {QString(), QString(62, 'a'), QString(66, 'a'), key.left(63) + "g",
                             " " + key.left(63), key.left(62) + ":a"}) {
    EXPECT_TRUE(PublicKeyFromHex(bad).isEmpty()) << bad.toStdString();
  }
  EXPECT_EQ(SignatureFromHex(QString(128, '0')).size(), 64);
  EXPECT_TRUE(SignatureFromHex(QString(64, '0')).isEmpty());
}

class SignToolTest : public TempEnvTest {
 protected:
  QString Run(const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(QStringLiteral(SORVANE_BIN_DIR "/sorvane-sign"), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
};

TEST_F(SignToolTest, ASignatureFromTheToolChecksOutOnlyForTheSignedBytes) {
  const QString secret = env.Path("installer.key");
  const QByteArray key = PublicKeyFromHex(Run({"keygen", secret}));
  ASSERT_EQ(key.size(), 32);
  // Nothing may be left once owner and user read and write are masked out: no access for group or
  // others, no execute bit.
  EXPECT_EQ(QFile::permissions(secret) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser),
            0);
  // An existing key is never replaced, and no temporary file stays behind.
  const QByteArray before = TempEnv::ReadFile(secret);
  int code = -1;
  EXPECT_EQ(Run({"keygen", secret}, &code), "");
  EXPECT_NE(code, 0);
  EXPECT_EQ(TempEnv::ReadFile(secret), before);
  EXPECT_EQ(QDir(env.Root()).entryList(QDir::Files | QDir::Hidden), QStringList{"installer.key"});

  const QString setup = env.Path("SorvaneSetup");
  // The length is given because the data holds a zero byte, where a plain C string would end; 18
  // also counts the literal's closing zero.
  TempEnv::WriteFile(setup, QByteArray("\x7f"
                                       "ELF installer\0\r\n",
                                       18));
  const QString line = Run({"sign", secret, setup});
  ASSERT_TRUE(line.startsWith("SIGNATURE="));
  const QByteArray signature = SignatureFromHex(line.mid(10));
  EXPECT_TRUE(VerifyFileSignature(setup, signature, key));

  Run({"verify", QString::fromLatin1(key.toHex()), setup, line.mid(10)}, &code);
  EXPECT_EQ(code, 0);

  // Only the last byte differs, so the length cannot give the change away.
  TempEnv::WriteFile(setup, QByteArray("\x7f"
                                       "ELF installer\0\r\r",
                                       18));
  EXPECT_FALSE(VerifyFileSignature(setup, signature, key));
  Run({"verify", QString::fromLatin1(key.toHex()), setup, line.mid(10)}, &code);
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(VerifyFileSignature(env.Path("missing"), signature, key));
}
