// name_field_test.cpp - typing a name at the hardware cursor
#include "files/name_field.h"

#include "screen/drawing.h"
#include "test_support.h"

namespace {

class NameField : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    FillRun(40, 11, 20, '#', 1, 0x4F);  // the dialog under the field
  }
  std::string Edit(const std::string& defaultText = "") {
    return std::string(EditField(44, 11, 9, 15, MakeText(defaultText)).View());
  }
};

TEST_F(NameField, KeysTypeEraseAndEnd) {
  struct Case {
    const char* What;
    std::vector<int> Codes;
    std::string Result;
  };
  const std::vector<Case> cases = {
      {"Enter at once", {13}, ""},
      {"Esc keeps the text", {'A', 'l', 27}, "Al"},
      {"Backspace erases", {'A', 'b', 8, 'c', 13}, "Ac"},
      {"Backspace on an empty field", {8, 8, 'x', 13}, "x"},
      {"full field refuses more",
       {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 13},
       "123456789"},
      {"codes from 123 up are refused", {'{', '|', '}', '~', 127, 200, 'z', 13}, "z"},
      {"control codes are refused", {1, 9, 10, 26, 31, ' ', 13}, " "},
      {"extended keys give their scan codes", {0, 0x4B, 0, 0x48, 0, 0x3B, 0, 0x41, 13}, "KH;A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    for (int code : c.Codes)
      Keys.Type({code});
    EXPECT_EQ(Edit(), c.Result);
    EXPECT_EQ(Keys.KeysLeft(), 0u);
    EXPECT_EQ(Console.CursorX, 1);
    EXPECT_EQ(Console.CursorY, 1);
  }
}

TEST_F(NameField, FieldIsDrawnAtTheCursorInTheOutputColour) {
  Console.OutputAttr = 0x17;
  Keys.OnKeyWait = [](MemoryBackend&) {
    EXPECT_EQ(CellText(43, 53, 11), "#         #");
    EXPECT_EQ(AttrAt(44, 11), 0x1F);  // white on the background kept
    EXPECT_EQ(AttrAt(53, 11), 0x4F);
    EXPECT_EQ(Console.CursorX, 44);
  };
  Keys.Type({13});
  Edit();
  EXPECT_EQ(Console.OutputAttr, 0x1F);  // the colour stays for later output
}

TEST_F(NameField, BackspaceOnAFullFieldBlanksTheCellPastItFirst) {
  Keys.TypeText("abcdefghi");
  Keys.Type({8});
  Keys.OnKeyWait = nullptr;
  // Stop once the Backspace is taken, to look at the cells it left.
  Keys.Type({13});
  Keys.OnKeyWait = [](MemoryBackend& keys) {
    if (keys.KeysLeft() != 1) return;
    EXPECT_EQ(CellText(44, 53, 11), "abcdefgh  ");
    EXPECT_EQ(AttrAt(53, 11), 0x0F);  // the cell right of the field, in the output colour
    EXPECT_EQ(Console.CursorX, 52);
  };
  EXPECT_EQ(Edit(), "abcdefgh");
}

TEST_F(NameField, ALongDefaultShowsWholeAndTakesNoMoreUntilErased) {
  Keys.Type({'x', 8, 8, 8, 'x', 8, 'y', 13});
  EXPECT_EQ(Edit("0123456789AB"), "01234567y");
  EXPECT_EQ(CellText(44, 57, 11), "01234567y    #");
}

}  // namespace
