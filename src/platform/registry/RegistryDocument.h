#pragma once
// The settings store in memory, and its text form: the syntax of .reg files.
//
//   [HKEY_CURRENT_USER\SOFTWARE\Qorvix\Screen Savers\Aquarium]
//   "Timer Interval"="40"
//   "Password"=dword:0000000a
//
// A section is a key named by its full path, components separated by '\'. Values are text
// ("..." with \\ and \" as the only escapes), 32-bit integers (dword: and up to 8 hex digits),
// or any other type written as hex:/hex(N): byte lists, which are kept verbatim. "@" names the
// key's default value. Blank lines and lines starting with ';' are ignored, and so is a
// leading editor header ("REGEDIT4", "Windows Registry Editor Version 5.00").
//
// Keys and value names compare without regard to ASCII letter case, as the platform's
// registry does; the spelling of the first writer is kept. A key exists when it has a section
// or when one of its subkeys has one: parents are implied.
//
// Names and texts hold any bytes except control characters (below 0x20, and 0x7F), which a
// line-based file cannot carry; key components are not empty and hold no '\'.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinovaly {

enum class RegistryValueType { Text, Integer, Other };

struct RegistryValue {
  std::string Name; // empty: the key's default value
  RegistryValueType Type = RegistryValueType::Text;
  std::string Text;         // Text: the text itself
  std::uint32_t Number = 0; // Integer
  std::string Data;         // Other: everything after '=' as it stands, continuation lines included
};

struct RegistryKey {
  std::string Path; // full path, root included
  std::vector<RegistryValue> Values;
};

class RegistryDocument {
public:
  // Parses the text of a store. A file that breaks the syntax anywhere yields nothing, and
  // `problem` (when given) says where and what.
  static std::optional<RegistryDocument> Parse(std::string_view text,
                                               std::string* problem = nullptr);
  std::string Format() const;

  bool KeyExists(std::string_view path) const;
  const RegistryKey* FindKey(std::string_view path) const;
  // The key with its own section, added at the end when missing.
  RegistryKey& EnsureKey(std::string_view path);

  const std::vector<RegistryKey>& Keys() const { return keys_; }

private:
  RegistryKey* FindKeyMutable(std::string_view path);

  std::vector<RegistryKey> keys_; // in file order, each path once
};

const RegistryValue* FindValue(const RegistryKey& key, std::string_view name);
// Replaces the value of the same name (keeping its place and spelling) or appends it.
void SetValue(RegistryKey& key, RegistryValue value);

// Whether a name or text can be stored: no control characters.
bool IsStorableText(std::string_view text);
// Whether a full key path can be stored: storable, components not empty.
bool IsStorableKeyPath(std::string_view path);
// Letter case of ASCII ignored, as in every comparison of names in the store.
bool SameName(std::string_view a, std::string_view b);

} // namespace kinovaly
