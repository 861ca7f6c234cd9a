#include "engine/updatedescriptor.h"

#include <gtest/gtest.h>

#include "common/errors.h"

namespace {

RUpdateData Parse(const char* text) {
  RUpdateData d;
  ParseUpdateData(SplitLines(QByteArray(text)), d);
  return d;
}

}  // namespace

TEST(UpdateDescriptor, LinesEndAtCarriageReturnLineFeedOrBoth) {
  EXPECT_EQ(SplitLines("A=1\r\nB=2\rC=3\nD=4"), (QStringList{"A=1", "B=2", "C=3", "D=4"}));
  EXPECT_EQ(SplitLines("A=1\n\nB=2\r\n"), (QStringList{"A=1", "", "B=2"}));
  EXPECT_EQ(SplitLines(""), QStringList());
}

TEST(UpdateDescriptor, EveryKeyFillsItsField) {
  const RUpdateData d = Parse(
      "UPDATE_CHANNEL=stable\nSERVER_VERSION=0.12.0.0\nREQUIRED_VERSION=0.9.0.0\nPARAMETERS=/update\n"
      "FILE_NAME=SorvaneSetup\nDOWNLOAD_URL=https://example.org/SorvaneSetup\nANTI_HAMMERING=-2\n"
      "SIGNATURE=00ff\n");
  EXPECT_EQ(d.Channel, "stable");
  EXPECT_EQ(d.NewVersion, "0.12.0.0");
  EXPECT_EQ(d.RequiredVersion, "0.9.0.0");
  EXPECT_EQ(d.Parameters, "/update");
  EXPECT_EQ(d.FileName, "SorvaneSetup");
  EXPECT_EQ(d.DownloadURL, "https://example.org/SorvaneSetup");
  EXPECT_EQ(d.AntiHammering, -2);
  EXPECT_EQ(d.Signature, "00ff");
}

TEST(UpdateDescriptor, KeysMatchExactlyAndValuesStopAtTheSecondEqualsSign) {
  const struct {
    const char* text;
    const char* version;
    const char* url;
    const char* params;
  } cases[] = {
      {"SERVER_VERSION = 0.12.0.0", "", "", ""},  // the key is "SERVER_VERSION "
      {"server_version=0.12.0.0", "", "", ""},
      {"SERVER_VERSION=0.10.0.0\nSERVER_VERSION=0.12.0.0", "0.12.0.0", "", ""},
      {"DOWNLOAD_URL=x?a=b", "", "x?a", ""},
      {"PARAMETERS= /update \nSERVER_VERSION=1.0.0.0=junk", "1.0.0.0", "", " /update "},
      {"PARAMETERS=/update\nPARAMETERS", "", "", ""},  // a key alone empties it; last line wins
      {"# comment\n\nSERVER_VERSION\nno equals here\n=value", "", "", ""},
  };
  for (const auto& c : cases) {
    const RUpdateData d = Parse(c.text);
    EXPECT_EQ(d.NewVersion, c.version) << c.text;
    EXPECT_EQ(d.DownloadURL, c.url) << c.text;
    EXPECT_EQ(d.Parameters, c.params) << c.text;
  }
}

TEST(UpdateDescriptor, AnAntiHammeringLevelMustBeADecimalInteger) {
  EXPECT_EQ(Parse("ANTI_HAMMERING=30").AntiHammering, 30);
  EXPECT_EQ(Parse("ANTI_HAMMERING=x\nANTI_HAMMERING=+10").AntiHammering, 10);  // only the last counts
  EXPECT_EQ(Parse("SERVER_VERSION=1.0.0.0").AntiHammering, 0);
  for (const char* bad : {"ANTI_HAMMERING=", "ANTI_HAMMERING", "ANTI_HAMMERING=ten", "ANTI_HAMMERING= 10",
                          "ANTI_HAMMERING=0x10", "ANTI_HAMMERING=4294967306", "ANTI_HAMMERING=1.5"}) {
    EXPECT_THROW(Parse(bad), EConvertError) << bad;
  }
}
