// The template writer's bytes, and the reader taking them back.

#include "platform/dialogs/DialogTemplate.h"
#include "platform/win/Window.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinovaly {
namespace {

// Each pair is a position and the nearest multiple of 4 at or above it; 65533 shows that the
// result can pass 65535.
TEST(DialogTemplate, AlignDwordRoundsUpToAMultipleOfFour) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {
      {0, 0}, {1, 4}, {3, 4}, {4, 4}, {5, 8}, {102, 104}, {65533, 65536}};
  for (const auto& [position, aligned] : cases) {
    EXPECT_EQ(AlignDword(position), aligned) << position;
  }
}

TEST(DialogTemplate, HeaderAndControlsAreWrittenByteForByte) {
  // KINOVALY_CODEPAGE is unset for this test, so the byte 0xE9 in the caption comes out as U+00E9,
  // as the expected bytes show.
  test::ScopedEnv codePage("KINOVALY_CODEPAGE", nullptr);
  DialogTemplateBuffer buffer;
  // Point size 0x10008: only its low 16 bits, 8, are written, and the reader gives back 8.
  BeginDialogTemplate(buffer, 2, 100, 50, "Hi\xE9", 0x10008, "Arial");
  // 44 bytes: 18 of fixed header, 4 for no menu and the standard class, 8 for the caption's three
  // characters and NUL, 2 for the point size and 12 for "Arial" and its NUL.
  EXPECT_EQ(buffer.Position, 44u);
  AddDialogItem(buffer, WS_TABSTOP | BS_DEFPUSHBUTTON, 1, "OK", ButtonClassAtom, 10, 20, 30, 14);
  // 44 is already a multiple of 4. The control takes 18 fixed bytes, 4 of class atom, 6 for "OK"
  // and its NUL and 2 of creation-data size, 30 in all, and so ends at 74.
  EXPECT_EQ(buffer.Position, 74u);
  AddDialogItem(buffer, SS_LEFT, 200, "", StaticClassAtom, -1, 2, 3, 4);
  // The static starts at AlignDword(74) = 76 and takes 18 + 4 + 2 (empty text) + 2 = 26 bytes,
  // ending at 102.
  EXPECT_EQ(buffer.Position, 102u);

  const std::vector<std::uint8_t> expected = {
      // header: style, extended style, 2 controls, x 0, y 0, 100 x 50
      0xC0, 0x00, 0xC8, 0x80, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64,
      0x00, 0x32, 0x00,
      // no menu, standard class, caption "Hi" and e acute in UTF-16
      0x00, 0x00, 0x00, 0x00, 0x48, 0x00, 0x69, 0x00, 0xE9, 0x00, 0x00, 0x00,
      // point size (low 16 bits), face "Arial"
      0x08, 0x00, 0x41, 0x00, 0x72, 0x00, 0x69, 0x00, 0x61, 0x00, 0x6C, 0x00, 0x00, 0x00,
      // control at 44: style with child and visible, extended style, 10, 20, 30 x 14, id 1
      0x01, 0x00, 0x01, 0x50, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x14, 0x00, 0x1E, 0x00, 0x0E,
      0x00, 0x01, 0x00,
      // button class, "OK", no creation data
      0xFF, 0xFF, 0x80, 0x00, 0x4F, 0x00, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x00,
      // padding to 76, then the static: -1, 2, 3 x 4, id 200, no text
      0x00, 0x00, 0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x03,
      0x00, 0x04, 0x00, 0xC8, 0x00, 0xFF, 0xFF, 0x82, 0x00, 0x00, 0x00, 0x00, 0x00};
  // The buffer keeps its fixed size of DialogTemplateBufferSize, zero-filled beyond what was
  // written.
  ASSERT_EQ(buffer.Bytes.size(), DialogTemplateBufferSize);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.Bytes.begin(), buffer.Bytes.begin() + 102), expected);
  EXPECT_TRUE(std::all_of(buffer.Bytes.begin() + 102, buffer.Bytes.end(),
                          [](std::uint8_t b) { return b == 0; }));

  const std::optional<DialogTemplateContents> read = ReadDialogTemplate(buffer.Bytes);
  ASSERT_TRUE(read);
  // The style read back is PlayerDialogStyle, although BeginDialogTemplate was given none.
  EXPECT_EQ(read->Style, PlayerDialogStyle);
  EXPECT_EQ(read->Caption, u"Hi\u00E9");
  EXPECT_EQ(read->PointSize, 8);
  EXPECT_EQ(read->FaceName, u"Arial");
  ASSERT_EQ(read->Items.size(), 2u);
  EXPECT_EQ(read->Items[0].Text, u"OK");
  EXPECT_EQ(read->Items[0].ClassAtom, ButtonClassAtom);
  // The written 0xFFFF comes back signed, as -1.
  EXPECT_EQ(read->Items[1].X, -1);
  EXPECT_EQ(read->Items[1].Id, 200);
}

TEST(DialogTemplate, LongTextsGrowTheBufferAndATextEndsAtItsFirstNul) {
  DialogTemplateBuffer buffer;
  // The caption holds a NUL after "Cap", so the reader gives back only "Cap".
  BeginDialogTemplate(buffer, 3, 10, 10, std::string("Cap\0tion", 8), 8, "Arial");
  const std::string lines(40000, 'x'); // 80000 bytes in UTF-16
  AddDialogItem(buffer, SS_LEFT, 202, lines, StaticClassAtom, 0, 0, 10, 10);
  AddDialogItem(buffer, SS_LEFT, 203, std::string("be\0fore", 7), StaticClassAtom, 0, 0, 10, 10);
  AddDialogItem(buffer, SS_LEFT, 204, "after", StaticClassAtom, 0, 0, 10, 10);
  // 80000 bytes of text do not fit in the fixed size, so the writer extends the buffer.
  EXPECT_GT(buffer.Bytes.size(), DialogTemplateBufferSize);
  const std::optional<DialogTemplateContents> read = ReadDialogTemplate(buffer.Bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Caption, u"Cap");
  EXPECT_EQ(read->FaceName, u"Arial");
  ASSERT_EQ(read->Items.size(), 3u);
  // All 40000 characters come back.
  EXPECT_EQ(read->Items[0].Text.size(), lines.size());
  EXPECT_EQ(read->Items[1].Text, u"be");
  EXPECT_EQ(read->Items[2].Text, u"after");
}

} // namespace
} // namespace kinovaly
