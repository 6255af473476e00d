#pragma once
// The current user's registry, in place of the class library's registry object: open a key
// (with or without creating it and its parents), read and write its text and integer values,
// close it. Every write is stored at once and safely (see RegistryStore.h); every read sees
// the store as it is on disk at that moment.

#include "RegistryStore.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kinovaly {

// The root that every key path is taken from.
inline constexpr std::string_view RegistryRootKey = "HKEY_CURRENT_USER";

class Registry {
public:
  // The store at RegistryFilePath().
  Registry();

  // Key paths name a key below the root, components separated by '\' (one leading or
  // trailing '\' is ignored). A path with an empty component or a control character cannot
  // be stored: opening it fails.
  //
  // Opens the key for reading and writing; with canCreate, a missing key and its parents
  // are created. Returns false when the key does not exist or cannot be created; a key that
  // cannot be created says why on standard error.
  bool OpenKey(std::string_view key, bool canCreate);
  // Opens an existing key for reading only; false when it does not exist.
  bool OpenKeyReadOnly(std::string_view key);
  void CloseKey();
  bool HasCurrentKey() const { return !currentKey_.empty(); }

  bool ValueExists(std::string_view name) const;
  // The text of a value; nothing when the value is absent. A value of another type raises
  // ERegistryException, as does reading with no key open.
  std::optional<std::string> ReadString(std::string_view name) const;
  // A 32-bit integer value; raises ERegistryException when it is absent or of another type.
  std::int32_t ReadInteger(std::string_view name) const;

  // Raise ERegistryException when no key is open for writing, when the name or text holds a
  // control character, or when the store cannot be written.
  void WriteString(std::string_view name, std::string_view value);
  void WriteInteger(std::string_view name, std::int32_t value);

private:
  const RegistryValue* FindCurrentValue(const RegistryDocument& document,
                                        std::string_view name) const;
  void WriteValue(RegistryValue value);

  std::filesystem::path file_;
  std::string currentKey_; // full path of the open key, root included; empty when none
  bool readOnly_ = false;
};

} // namespace kinovaly
