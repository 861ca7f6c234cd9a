#include "common/regtools.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/errors.h"
#include "support/tempenv.h"

class RegTools : public TempEnvTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Tervalon\\Sorvane", true));
    reg.WriteString("Text", "hola");
    reg.WriteExpandString("Expand", "%Temp%/x");
    reg.WriteInteger("Number", 600);
    reg.WriteInteger("Flag", 2);
    reg.WriteBinaryData("Blob", {1});
  }
  platform::Registry reg;
};

TEST_F(RegTools, PresentValuesOfTheRightTypeAreReadAndMissingOnesGiveTheDefault) {
  EXPECT_EQ(RegReadStringDef(reg, "Text", "def"), "hola");
  EXPECT_EQ(RegReadStringDef(reg, "Expand", "def"), "%Temp%/x");  // unexpanded
  EXPECT_EQ(RegReadStringDef(reg, "Missing", "def"), "def");
  EXPECT_EQ(RegReadIntegerDef(reg, "Number", 30), 600);
  EXPECT_EQ(RegReadIntegerDef(reg, "Missing", 30), 30);
  EXPECT_TRUE(RegReadBoolDef(reg, "Flag", false));  // any non-zero number
  EXPECT_TRUE(RegReadBoolDef(reg, "Missing", true));
  reg.WriteString("Empty", "");
  EXPECT_EQ(RegReadStringDef(reg, "Empty", "def"), "");
}

TEST_F(RegTools, AValueOfAnotherTypeRaisesInsteadOfGivingTheDefault) {
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"integer of a string", [&] { RegReadIntegerDef(reg, "Text", 30); }},
      {"bool of a string", [&] { RegReadBoolDef(reg, "Text", true); }},
      {"string of an integer", [&] { RegReadStringDef(reg, "Number", "x"); }},
      {"integer of binary", [&] { RegReadIntegerDef(reg, "Blob", 1); }},
  };
  for (const auto& [what, read] : cases) EXPECT_THROW(read(), ERegistryException) << what;
}
