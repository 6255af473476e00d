/*
 * Tests RegistryDocument, which holds registry keys and their values in the text form a registry
 * editor exports. Keys are made with EnsureKey and filled with SetValue. Format writes the text,
 * and Parse reads it back, reporting the problem in a string when it fails. The tests cover a
 * round trip of awkward names and texts, the text editors write, case-insensitive matching of key
 * and value names with implied parents, and which key paths IsStorableKeyPath accepts.
 */
#include "platform/registry/RegistryDocument.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

// A text value; Number and Data keep their defaults, which ExpectSameValues also compares.
RegistryValue Text(std::string name, std::string text) {
  RegistryValue value;
  value.Name = std::move(name);
  value.Type = RegistryValueType::Text;
  value.Text = std::move(text);
  return value;
}

// An integer value, which Format writes as dword in lowercase hex.
RegistryValue Integer(std::string name, std::uint32_t number) {
  RegistryValue value;
  value.Name = std::move(name);
  value.Type = RegistryValueType::Integer;
  value.Number = number;
  return value;
}

// Compares values by position, so parsing must keep the order in which values were set.
void ExpectSameValues(const RegistryKey& actual, const RegistryKey& expected) {
  ASSERT_EQ(actual.Values.size(), expected.Values.size()) << actual.Path;
  for (std::size_t i = 0; i < expected.Values.size(); ++i) {
    const RegistryValue& a = actual.Values[i];
    const RegistryValue& e = expected.Values[i];
    SCOPED_TRACE("value '" + e.Name + "' of " + expected.Path);
    EXPECT_EQ(a.Name, e.Name);
    EXPECT_EQ(a.Type, e.Type);
    EXPECT_EQ(a.Text, e.Text);
    EXPECT_EQ(a.Number, e.Number);
    EXPECT_EQ(a.Data, e.Data);
  }
}

TEST(RegistryDocument, FormatAndParseKeepEveryNameTextAndType) {
  RegistryDocument document;
  RegistryKey& saver =
      document.EnsureKey("HKEY_CURRENT_USER\\SOFTWARE\\Qorvix\\Screen Savers\\Aquarium");
  SetValue(saver, Text("Timer Interval", "40"));
  // 0xFFFFFFF6 checks that all 32 bits survive, written as fffffff6.
  SetValue(saver, Integer("Count", 0xFFFFFFF6u));
  // An empty name is the key's default value, written as @.
  SetValue(saver, Text("", "default value"));
  // Quotes and backslashes in both name and text must be escaped in the output.
  SetValue(saver, Text("quote \" and \\ backslash", "C:\\Windows\\\"x\""));
  // Brackets and equals signs inside quotes must not be read as a section or an assignment.
  SetValue(saver, Text("[not a section]", "=\"=\"="));
  SetValue(saver,
           Text("Caf\xC3\xA9 \xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87", "\xE2\x82\xAC \xFF\xFE raw bytes"));
  SetValue(saver, Text("empty", ""));
  // Key path segments with brackets, quotes, spaces, a semicolon and an at sign.
  RegistryKey& odd = document.EnsureKey("HKEY_CURRENT_USER\\[a]\\\"b\"\\ ]c[ \\;d\\@");
  RegistryValue other;
  other.Name = "Binary";
  other.Type = RegistryValueType::Other;
  // An Other value keeps its text after the equals sign verbatim, here a hex line continued with a
  // backslash.
  other.Data = "hex(7):41,00,42,00,\\\n  00,00";
  SetValue(odd, other);

  const std::string text = document.Format();
  // Each value must sit on a line of its own: quoted name, equals sign, quoted text.
  EXPECT_NE(text.find("\n\"Timer Interval\"=\"40\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\"Count\"=dword:fffffff6\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n@=\"default value\"\n"), std::string::npos) << text;
  // Every quote and backslash gets a backslash in front of it.
  EXPECT_NE(text.find("\n\"quote \\\" and \\\\ backslash\"=\"C:\\\\Windows\\\\\\\"x\\\"\"\n"),
            std::string::npos)
      << text;

  std::string problem;
  const std::optional<RegistryDocument> parsed = RegistryDocument::Parse(text, &problem);
  ASSERT_TRUE(parsed) << problem << "\n" << text;
  // Only the two keys that were set are listed; the parents of their paths are not.
  ASSERT_EQ(parsed->Keys().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(parsed->Keys()[i].Path, document.Keys()[i].Path);
    ExpectSameValues(parsed->Keys()[i], document.Keys()[i]);
  }
  // Formatting the parsed document must give the same text, byte for byte.
  EXPECT_EQ(parsed->Format(), text) << "a second round changes nothing";
}

TEST(RegistryDocument, ReadsWhatEditorsWrite) {
  // A UTF-8 byte-order mark, CRLF line ends, a comment line, DWORD in capitals, an empty text, a
  // hex value continued with a backslash, and a last line of only blanks.
  const std::string text = "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                           "\r\n"
                           "; a comment\r\n"
                           "[HKEY_CURRENT_USER\\Control Panel\\desktop]\r\n"
                           "\"ScreenSaveUsePassword\"=DWORD:1\r\n"
                           "\"Wallpaper\"=\"\"\r\n"
                           "\"Binary\"=hex:01,ff,\\\r\n"
                           "  \t0a\r\n"
                           "\"None\"=hex(0):\r\n"
                           "   \t \r\n";
  std::string problem;
  const std::optional<RegistryDocument> parsed = RegistryDocument::Parse(text, &problem);
  ASSERT_TRUE(parsed) << problem;
  const RegistryKey* key = parsed->FindKey("HKEY_CURRENT_USER\\Control Panel\\desktop");
  ASSERT_NE(key, nullptr);
  const RegistryValue* password = FindValue(*key, "ScreenSaveUsePassword");
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->Type, RegistryValueType::Integer);
  EXPECT_EQ(password->Number, 1u);
  const RegistryValue* binary = FindValue(*key, "Binary");
  ASSERT_NE(binary, nullptr);
  EXPECT_EQ(binary->Type, RegistryValueType::Other);
  // CRLF becomes LF, but the continuation and its leading blanks stay.
  EXPECT_EQ(binary->Data, "hex:01,ff,\\\n  \t0a") << "kept verbatim, line ends normalised";
  // A value with an empty hex body is still stored.
  ASSERT_NE(FindValue(*key, "None"), nullptr);
}

TEST(RegistryDocument, NamesCompareWithoutLetterCaseAndParentsAreImplied) {
  // The second section spells the same path in another letter case, and it names Play Sound in
  // lower case.
  const auto parsed =
      RegistryDocument::Parse("[HKEY_CURRENT_USER\\Software\\Qorvix\\Screen Savers\\Aquarium]\n"
                              "\"Play Sound\"=\"10\"\n"
                              "[hkey_current_user\\SOFTWARE\\qorvix\\screen savers\\AQUARIUM]\n"
                              "\"play sound\"=\"3\"\n"
                              "\"CRC Checked\"=\"1\"\n");
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->Keys().size(), 1u) << "a repeated section adds to the first";
  const RegistryKey& key = parsed->Keys()[0];
  EXPECT_EQ(key.Path, "HKEY_CURRENT_USER\\Software\\Qorvix\\Screen Savers\\Aquarium");
  ASSERT_EQ(key.Values.size(), 2u);
  EXPECT_EQ(key.Values[0].Name, "Play Sound") << "the first spelling stays";
  EXPECT_EQ(key.Values[0].Text, "3") << "the later value wins";

  // Parents of a stored key exist in any letter case. A prefix that stops partway through a name
  // does not exist, and neither does an unstored child.
  EXPECT_TRUE(parsed->KeyExists("HKEY_CURRENT_USER\\SOFTWARE\\QORVIX"));
  EXPECT_TRUE(parsed->KeyExists("HKEY_CURRENT_USER"));
  EXPECT_FALSE(parsed->KeyExists("HKEY_CURRENT_USER\\Software\\Qorvix\\Screen Sav"));
  EXPECT_FALSE(
      parsed->KeyExists("HKEY_CURRENT_USER\\Software\\Qorvix\\Screen Savers\\Aquarium\\x"));
  EXPECT_EQ(parsed->FindKey("HKEY_CURRENT_USER\\Software"), nullptr)
      << "an implied parent exists but has no values of its own";
}

TEST(RegistryDocument, WhatCannotBeStored) {
  // Spaces, brackets, quotes and non-ASCII bytes are allowed in a path.
  EXPECT_TRUE(IsStorableKeyPath("HKEY_CURRENT_USER\\a b\\[c]\\\"d\"\\\xC3\xA9"));
  // Refused: an empty path, an empty segment from a doubled, leading or trailing backslash, line
  // ends, a tab, DEL, and an embedded NUL, which the 3-character string_view keeps.
  for (const std::string_view path :
       {std::string_view(""), std::string_view("A\\\\B"), std::string_view("A\\"),
        std::string_view("\\A"), std::string_view("A\nB"), std::string_view("A\rB"),
        std::string_view("A\tB"), std::string_view("A\x7F"), std::string_view("A\0B", 3)}) {
    EXPECT_FALSE(IsStorableKeyPath(path)) << "'" << path << "'";
  }
}

} // namespace
} // namespace kinovaly
