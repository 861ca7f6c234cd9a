#include "platform/registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "support/tempenv.h"

using platform::RegDataType;
using platform::Registry;
using platform::RegistryError;
using platform::RegRoot;

namespace {
const std::string kKey = "\\SOFTWARE\\Tervalon\\Sorvane";

QString StoreFile(RegRoot root) { return QString::fromStdString(Registry::StoreFilePath(root)); }
}  // namespace

class KeyStore : public TempEnvTest {};

TEST_F(KeyStore, EveryTypeSurvivesTheFileWithItsType) {
  const std::string awkward = "C:\\Games \"x\"\n\ttab ñ \x01 end\\";
  const std::vector<std::uint8_t> bytes{0x00, 0xff, 0x10, '"', '\n'};
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString("Cloud Folder", awkward);
    reg.WriteExpandString("Tmp", "%Temp%/x");
    reg.WriteInteger("Negative", -5);
    reg.WriteBool("Update - Auto", true);
    reg.WriteBinaryData("Blob", bytes);
    reg.WriteString("", "default value");
  }
  Registry reg;  // a fresh object reads only what the file holds
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  EXPECT_EQ(reg.ReadString("Cloud Folder"), awkward);
  EXPECT_EQ(reg.ReadString("Tmp"), "%Temp%/x");  // stored and read unexpanded
  EXPECT_EQ(reg.ReadInteger("Negative"), -5);
  EXPECT_TRUE(reg.ReadBool("Update - Auto"));
  EXPECT_EQ(reg.ReadInteger("Update - Auto"), 1);
  EXPECT_EQ(reg.ReadBinaryData("Blob"), bytes);
  EXPECT_EQ(reg.ReadString(""), "default value");
  EXPECT_EQ(reg.GetDataType("Cloud Folder"), RegDataType::String);
  EXPECT_EQ(reg.GetDataType("Tmp"), RegDataType::ExpandString);
  EXPECT_EQ(reg.GetDataType("Negative"), RegDataType::Integer);
  EXPECT_EQ(reg.GetDataType("Blob"), RegDataType::Binary);
  EXPECT_EQ(reg.GetDataType("Missing"), RegDataType::None);
  EXPECT_EQ(reg.GetValueNames(),
            (std::vector<std::string>{"Cloud Folder", "Tmp", "Negative", "Update - Auto", "Blob", ""}));
}

TEST_F(KeyStore, NamesMatchWithoutRegardToCaseAndKeepTheirFirstSpelling) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteString("Install Path", "/opt/Sorvane/");
  reg.WriteString("INSTALL PATH", "/opt/Other/");  // the same value
  EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"Install Path"});
  EXPECT_EQ(reg.ReadString("install path"), "/opt/Other/");

  Registry other;
  EXPECT_TRUE(other.OpenKey("\\software\\TERVALON\\sorvane", false));
  EXPECT_TRUE(other.ValueExists("Install path"));
}

TEST_F(KeyStore, ReadsOfTheWrongTypeOrOfMissingValuesRaise) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteString("Text", "600");
  reg.WriteInteger("Number", 1);
  reg.WriteBinaryData("Blob", {1, 2});
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"integer of a string", [&] { reg.ReadInteger("Text"); }},
      {"bool of a string", [&] { reg.ReadBool("Text"); }},
      {"string of an integer", [&] { reg.ReadString("Number"); }},
      {"binary of a string", [&] { reg.ReadBinaryData("Text"); }},
      {"string of a binary", [&] { reg.ReadString("Blob"); }},
      {"missing string", [&] { reg.ReadString("Nothing"); }},
      {"missing integer", [&] { reg.ReadInteger("Nothing"); }},
  };
  for (const auto& [what, read] : cases) EXPECT_THROW(read(), RegistryError) << what;
}

TEST_F(KeyStore, KeysAreOpenedCreatedListedAndDeletedAsATree) {
  Registry reg;
  EXPECT_FALSE(reg.OpenKey(kKey, false));
  EXPECT_FALSE(QFile::exists(StoreFile(RegRoot::CurrentUser)));  // a failed open writes nothing
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\Tervalon\\Sorvane");
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\Tervalon"));  // parents come with it
  EXPECT_TRUE(reg.CreateKey("Sub\\Deeper"));           // relative to the open key
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\Tervalon\\Sorvane\\Sub\\Deeper"));
  reg.WriteString("Kept", "x");

  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Tervalon", false));
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Sorvane"});
  EXPECT_TRUE(reg.DeleteKey("sorvane"));
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\Tervalon\\Sorvane\\Sub\\Deeper"));
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\Tervalon\\Sorvane"));
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\Tervalon"));
  EXPECT_FALSE(reg.DeleteKey("Sorvane"));
  EXPECT_FALSE(reg.DeleteKey("\\"));  // the root stays
}

TEST_F(KeyStore, DeleteValueRemovesOnlyThatValue) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteString("A", "1");
  reg.WriteString("B", "2");
  EXPECT_TRUE(reg.DeleteValue("a"));
  EXPECT_FALSE(reg.DeleteValue("a"));
  EXPECT_FALSE(reg.ValueExists("A"));
  EXPECT_EQ(reg.ReadString("B"), "2");
}

TEST_F(KeyStore, EachRootHasItsOwnFileInItsXdgFolder) {
  Registry user(RegRoot::CurrentUser), machine(RegRoot::LocalMachine);
  ASSERT_TRUE(user.OpenKey(kKey, true));
  ASSERT_TRUE(machine.OpenKey(kKey, true));
  user.WriteString("Where", "user");
  machine.WriteString("Where", "machine");
  EXPECT_EQ(StoreFile(RegRoot::CurrentUser), env.ConfigHome() + "/registry/HKEY_CURRENT_USER.reg");
  EXPECT_EQ(StoreFile(RegRoot::LocalMachine), env.ConfigDir() + "/registry/HKEY_LOCAL_MACHINE.reg");
  EXPECT_EQ(Registry(RegRoot::CurrentUser).OpenKey(kKey, false), true);
  Registry again(RegRoot::LocalMachine);
  ASSERT_TRUE(again.OpenKey(kKey, false));
  EXPECT_EQ(again.ReadString("Where"), "machine");
  EXPECT_EQ(user.ReadString("Where"), "user");
}

TEST_F(KeyStore, AHandWrittenStoreInTheDocumentedFormIsRead) {
  TempEnv::WriteFile(StoreFile(RegRoot::CurrentUser),
                     "SorvaneKeyStore 1\r\n"
                     "[SOFTWARE\\Tervalon\\Sorvane]\r\n"
                     "\"Install Path\"=sz:\"/opt/Sorvane/\"\r\n"
                     "\"Misc - DevVerWarning\"=dword:1\n"
                     "\"Path\"=expand_sz:\"%HomePath%\\\\x\"\n");
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  EXPECT_EQ(reg.ReadString("Install Path"), "/opt/Sorvane/");
  EXPECT_EQ(reg.ReadInteger("Misc - DevVerWarning"), 1);
  EXPECT_EQ(reg.ReadString("Path"), "%HomePath%\\x");
}

TEST_F(KeyStore, DamagedLinesAreDroppedAndTheRestIsRead) {
  const QByteArray damaged[] = {
      "\"Bad\"=dword:xyz",
      "\"Bad\"=dword:123456789",
      "\"Bad\"=sz:\"unterminated",
      "\"Bad\"=sz:\"bad escape \\q\"",
      "\"Bad\"=binary:abc",
      "\"Bad\"=qword:1",
      "\"Bad",
      QByteArray("\0\xff\xfe garbage \x01\x02", 18),
      QByteArray(100000, 'x'),
  };
  for (const QByteArray& line : damaged) {
    TempEnv::WriteFile(
        StoreFile(RegRoot::CurrentUser),
        "[SOFTWARE\\Tervalon\\Sorvane]\n\"Before\"=dword:00000007\n" + line + "\n\"After\"=sz:\"ok\"\n");
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false)) << line.left(40).toStdString();
    EXPECT_FALSE(reg.ValueExists("Bad"));
    EXPECT_EQ(reg.ReadInteger("Before"), 7);
    EXPECT_EQ(reg.ReadString("After"), "ok");
    reg.WriteString("New", "y");  // a damaged store can still be written
    EXPECT_EQ(Registry().OpenKey(kKey, false), true);
  }
}

// Many values and keys, names given twice in other spellings: the last one counts in the place
// of the first, and every read still sees every value.
TEST_F(KeyStore, ALargeStoreWithRepeatedNamesReadsEveryValueOnce) {
  constexpr int kValues = 60000;
  QByteArray text = "SorvaneKeyStore 1\n[SOFTWARE\\Tervalon\\Sorvane]\n";
  for (int i = 0; i < kValues; ++i) text += "\"v" + QByteArray::number(i) + "\"=dword:00000001\n";
  for (int i = 0; i < kValues; i += 2) text += "\"V" + QByteArray::number(i) + "\"=sz:\"again\"\n";
  for (int i = 0; i < kValues; ++i) text += "[k" + QByteArray::number(i % 1000) + "]\n";
  TempEnv::WriteFile(StoreFile(RegRoot::CurrentUser), text);
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  const auto names = reg.GetValueNames();
  ASSERT_EQ(names.size(), std::size_t(kValues));
  EXPECT_EQ(names[0], "V0");
  EXPECT_EQ(names[1], "v1");
  EXPECT_EQ(reg.ReadString("v4"), "again");
  EXPECT_EQ(reg.ReadInteger("v59999"), 1);
  reg.CloseKey();
  EXPECT_EQ(reg.GetKeyNames().size(), 0u);  // no open key
  ASSERT_TRUE(reg.OpenKey("\\", false));
  EXPECT_EQ(reg.GetKeyNames().size(), 1001u);  // SOFTWARE and k0 ... k999
}

TEST_F(KeyStore, AnOversizedOrUnreadableStoreIsAnErrorNotACrash) {
  const QString file = StoreFile(RegRoot::CurrentUser);
  TempEnv::WriteFile(file, "");
  QFile f(file);
  ASSERT_TRUE(f.resize(qint64(platform::kMaxStoreFileSize) + 1));  // sparse: nothing is written
  Registry reg;
  EXPECT_FALSE(reg.OpenKey(kKey, true));
  EXPECT_THROW(reg.KeyExists(kKey), RegistryError);
  EXPECT_EQ(QFileInfo(file).size(), qint64(platform::kMaxStoreFileSize) + 1);  // left alone

  QFile::remove(file);
  QDir().mkpath(file);  // a folder where the file should be
  EXPECT_FALSE(reg.OpenKey(kKey, true));
}

TEST_F(KeyStore, WritesReplaceTheFileWholeAndLeaveNoTemporaryFiles) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  for (int i = 0; i < 5; ++i) reg.WriteInteger("N" + std::to_string(i), i);
  const QStringList files = QDir(env.ConfigHome() + "/registry").entryList(QDir::Files | QDir::Hidden);
  EXPECT_EQ(files, (QStringList{"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.lock"}));
  EXPECT_TRUE(TempEnv::ReadFile(StoreFile(RegRoot::CurrentUser)).startsWith("SorvaneKeyStore 1\n"));
}

TEST_F(KeyStore, AReadOnlyKeyRefusesWritesAndAClosedRegistryHasNoKey) {
  Registry writer;
  ASSERT_TRUE(writer.OpenKey(kKey, true));
  writer.WriteString("A", "1");
  Registry reader;
  ASSERT_TRUE(reader.OpenKeyReadOnly(kKey));
  EXPECT_EQ(reader.ReadString("A"), "1");
  EXPECT_THROW(reader.WriteString("A", "2"), RegistryError);
  EXPECT_THROW(reader.DeleteValue("A"), RegistryError);
  reader.CloseKey();
  EXPECT_THROW(reader.ReadString("A"), RegistryError);
  EXPECT_FALSE(reader.ValueExists("A"));
  EXPECT_EQ(writer.ReadString("A"), "1");
}

TEST_F(KeyStore, WriteValuesWritesAllOrNothing) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteString("Kept", "old");
  reg.WriteValues({platform::RegValue::String("Kept", "new"), platform::RegValue::Integer("N", -2),
                   platform::RegValue::Bool("B", true), platform::RegValue::ExpandString("E", "%Temp%"),
                   platform::RegValue::Binary("Bin", {7})});
  EXPECT_EQ(reg.ReadString("Kept"), "new");
  EXPECT_EQ(reg.ReadInteger("N"), -2);
  EXPECT_EQ(reg.ReadInteger("B"), 1);
  EXPECT_EQ(reg.GetDataType("E"), RegDataType::ExpandString);
  EXPECT_EQ(reg.ReadBinaryData("Bin"), std::vector<std::uint8_t>{7});

  platform::RegValue broken;
  broken.name = "Broken";
  broken.type = RegDataType::None;
  EXPECT_THROW(reg.WriteValues({platform::RegValue::String("Kept", "lost"), broken}), RegistryError);
  EXPECT_EQ(reg.ReadString("Kept"), "new");
  EXPECT_FALSE(reg.ValueExists("Broken"));
}
