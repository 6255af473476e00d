// Templates the reader must refuse without reading past their end.

#include "platform/dialogs/DialogTemplate.h"

#include <gtest/gtest.h>

#include <vector>

namespace kinovaly {
namespace {

std::vector<std::uint8_t> GoodTemplate() {
  DialogTemplateBuffer buffer;
  BeginDialogTemplate(buffer, 2, 100, 50, "Caption", 8, "Face");
  AddDialogItem(buffer, 0, 1, "OK", ButtonClassAtom, 1, 2, 3, 4);
  AddDialogItem(buffer, 0, 2, "Text", StaticClassAtom, 1, 2, 3, 4);
  return {buffer.Bytes.begin(),
          buffer.Bytes.begin() + static_cast<std::ptrdiff_t>(buffer.Position)};
}

TEST(DialogTemplateMalformed, EveryCutShortTemplateIsRefused) {
  const std::vector<std::uint8_t> whole = GoodTemplate();
  ASSERT_TRUE(ReadDialogTemplate(whole));
  for (std::size_t size = 0; size < whole.size(); ++size) {
    // Copied, so that a read past the end is a read past the allocation for the sanitizers.
    const std::vector<std::uint8_t> cut(whole.begin(),
                                        whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(ReadDialogTemplate(cut)) << "cut to " << size << " bytes";
  }
}

TEST(DialogTemplateMalformed, CountsAndSizesThatClaimTooMuchAreRefused) {
  struct Case {
    const char* name;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"3 controls, 2 written", 8, {0x03, 0x00}},
      {"65535 controls", 8, {0xFF, 0xFF}},
      {"extended layout", 0, {0x01, 0x00, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = GoodTemplate();
    std::copy(c.bytes.begin(), c.bytes.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
    EXPECT_FALSE(ReadDialogTemplate(bytes));
  }
  // Creation data larger than what is left.
  std::vector<std::uint8_t> bytes = GoodTemplate();
  bytes[bytes.size() - 2] = 0xFF;
  bytes[bytes.size() - 1] = 0x7F;
  EXPECT_FALSE(ReadDialogTemplate(bytes));
}

} // namespace
} // namespace kinovaly
