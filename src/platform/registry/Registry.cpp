/*
 * Keeps one open key path and reads or writes its values in the settings file, loading the whole
 * document anew for every open, check and read, and writing through UpdateRegistry. FullKeyPath
 * turns key names into full paths below RegistryRootKey. Opening only checks existence and records
 * the path, so later reads and writes look the key up afresh and raise ERegistryException when no
 * key is open.
 */
#include "Registry.h"

#include <cstdio>

namespace kinovaly {

namespace {

// The full path of a key below the root, or nothing when the path cannot be stored.
std::optional<std::string> FullKeyPath(std::string_view key) {
  if (!key.empty() && key.front() == '\\') {
    key.remove_prefix(1);
  }
  if (!key.empty() && key.back() == '\\') {
    key.remove_suffix(1);
  }
  std::string path = std::string(RegistryRootKey) + "\\" + std::string(key);
  if (key.empty() || !IsStorableKeyPath(path)) {
    return std::nullopt;
  }
  return path;
}

std::string Quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

} // namespace

Registry::Registry() : file_(RegistryFilePath()) {}

bool Registry::OpenKey(std::string_view key, bool canCreate) {
  // Closed first, so a failed open leaves no key open.
  CloseKey();
  const std::optional<std::string> path = FullKeyPath(key);
  if (!path) {
    if (canCreate) {
      // The name itself is not shown: it may hold control characters.
      std::fputs("kinovaly: a settings key cannot be created: its name is empty or holds a "
                 "control character\n",
                 stderr);
    }
    return false;
  }
  // A key present only as the parent of a deeper one counts as existing.
  if (!LoadRegistry(file_).KeyExists(*path)) {
    if (!canCreate) {
      return false;
    }
    try {
      // Checked again inside the update against the document as it is then; the lambda returns
      // false when there is nothing to add.
      UpdateRegistry(file_, [&](RegistryDocument& document) {
        if (document.KeyExists(*path)) {
          return false;
        }
        document.EnsureKey(*path);
        return true;
      });
    } catch (const ERegistryException& error) {
      std::fprintf(stderr, "kinovaly: the settings key %s cannot be created: %s\n",
                   Quoted(*path).c_str(), error.what());
      return false;
    }
  }
  currentKey_ = *path;
  readOnly_ = false;
  return true;
}

bool Registry::OpenKeyReadOnly(std::string_view key) {
  CloseKey();
  const std::optional<std::string> path = FullKeyPath(key);
  if (!path || !LoadRegistry(file_).KeyExists(*path)) {
    return false;
  }
  currentKey_ = *path;
  readOnly_ = true;
  return true;
}

void Registry::CloseKey() {
  currentKey_.clear();
  readOnly_ = false;
}

const RegistryValue* Registry::FindCurrentValue(const RegistryDocument& document,
                                                std::string_view name) const {
  if (currentKey_.empty()) {
    throw ERegistryException("No registry key is open to read " + Quoted(name));
  }
  // A key with no section of its own, known only as a parent, has no values: nullptr, not an
  // error.
  const RegistryKey* key = document.FindKey(currentKey_);
  return key == nullptr ? nullptr : FindValue(*key, name);
}

bool Registry::ValueExists(std::string_view name) const {
  return FindCurrentValue(LoadRegistry(file_), name) != nullptr;
}

std::optional<std::string> Registry::ReadString(std::string_view name) const {
  const RegistryDocument document = LoadRegistry(file_);
  const RegistryValue* value = FindCurrentValue(document, name);
  if (value == nullptr) {
    return std::nullopt;
  }
  if (value->Type != RegistryValueType::Text) {
    throw ERegistryException("Invalid data type for " + Quoted(name));
  }
  return value->Text;
}

std::int32_t Registry::ReadInteger(std::string_view name) const {
  const RegistryDocument document = LoadRegistry(file_);
  const RegistryValue* value = FindCurrentValue(document, name);
  if (value == nullptr) {
    throw ERegistryException("Failed to get data for " + Quoted(name));
  }
  if (value->Type != RegistryValueType::Integer) {
    throw ERegistryException("Invalid data type for " + Quoted(name));
  }
  // Stored as unsigned 32 bits; dword:ffffffff reads as -1, the same bits WriteInteger stores for
  // -1.
  return static_cast<std::int32_t>(value->Number);
}

void Registry::WriteString(std::string_view name, std::string_view value) {
  if (!IsStorableText(value)) {
    throw ERegistryException("Failed to set data for " + Quoted(name) +
                             ": the text holds a control character");
  }
  RegistryValue stored;
  stored.Name = std::string(name);
  stored.Type = RegistryValueType::Text;
  stored.Text = std::string(value);
  WriteValue(std::move(stored));
}

void Registry::WriteInteger(std::string_view name, std::int32_t value) {
  RegistryValue stored;
  stored.Name = std::string(name);
  stored.Type = RegistryValueType::Integer;
  stored.Number = static_cast<std::uint32_t>(value);
  WriteValue(std::move(stored));
}

void Registry::WriteValue(RegistryValue value) {
  // readOnly_, set by OpenKeyReadOnly, is what stops writes through a key opened for reading.
  if (currentKey_.empty() || readOnly_) {
    throw ERegistryException("Failed to set data for " + Quoted(value.Name) +
                             ": no key is open for writing");
  }
  if (!IsStorableText(value.Name)) {
    throw ERegistryException("Failed to set data for " + Quoted(value.Name) +
                             ": the name holds a control character");
  }
  UpdateRegistry(file_, [&](RegistryDocument& document) {
    // EnsureKey adds the key's section when it had none, e.g. for a key known only as a parent;
    // SetValue replaces any value of the same name.
    SetValue(document.EnsureKey(currentKey_), std::move(value));
    return true;
  });
}

} // namespace kinovaly
