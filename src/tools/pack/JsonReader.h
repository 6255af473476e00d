#pragma once
// Reading the JSON description value by value: every value is checked for its type and range,
// every error names the JSON path of the value, and an object refuses the keys nobody asked
// for, so a misspelt key is an error rather than a silent default.
//
// Private to the pack library: nothing outside it sees the JSON library.

#include "SceneDescription.h"

#include <nlohmann/json.hpp>

#include <array>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kinovaly::description {

using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& path, const std::string& problem);

std::int64_t IntegerIn(const Json& value, const std::string& path, std::int64_t min,
                       std::int64_t max);
double RealValue(const Json& value, const std::string& path);
bool BoolValue(const Json& value, const std::string& path);
// A text converted to the ANSI code page; at most 255 bytes there.
std::string TextValue(const Json& value, const std::string& path);
// Hexadecimal digits, two per byte.
ByteBlock HexValue(const Json& value, const std::string& path);

// Calls each(element, pathOfElement) for the elements of an array.
template <typename Each>
void ForEachElement(const Json& value, const std::string& path, Each each) {
  if (!value.is_array()) {
    Fail(path, "expected an array");
  }
  for (std::size_t i = 0; i < value.size(); ++i) {
    each(value[i], path + "[" + std::to_string(i) + "]");
  }
}

class JsonObject {
public:
  // Raises when the value is not an object.
  JsonObject(const Json& value, std::string path);

  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view key) const;

  // The value of a key, or nullptr when it is not there. Either way the key becomes known.
  const Json* Find(std::string_view key);

  // Each of these leaves the target as it is when the key is not there.
  void Int32(std::string_view key, std::int32_t& target);
  void Byte(std::string_view key, std::uint8_t& target);
  void Bool(std::string_view key, bool& target);
  void Color(std::string_view key, std::uint32_t& target);
  void Real(std::string_view key, double& target);
  void Text(std::string_view key, std::string& target);
  void TextList(std::string_view key, std::vector<std::string>& target);
  void Block(std::string_view key, ByteBlock& target);
  template <std::size_t N> void Block(std::string_view key, std::array<std::uint8_t, N>& target);
  template <std::size_t N> void Int32s(std::string_view key, std::array<std::int32_t, N>& target);

  // Keys that are accepted and whose values are not used.
  void Ignore(std::initializer_list<std::string_view> keys);
  // Raises for the first key that was neither asked for nor ignored.
  void RefuseUnknownKeys() const;

private:
  const Json& value_;
  std::string path_;
  std::set<std::string, std::less<>> known_;
};

template <std::size_t N>
void JsonObject::Block(std::string_view key, std::array<std::uint8_t, N>& target) {
  if (const Json* value = Find(key)) {
    const ByteBlock bytes = HexValue(*value, PathOf(key));
    if (bytes.size() != N) {
      Fail(PathOf(key),
           "expected " + std::to_string(N) + " bytes, got " + std::to_string(bytes.size()));
    }
    std::copy(bytes.begin(), bytes.end(), target.begin());
  }
}

template <std::size_t N>
void JsonObject::Int32s(std::string_view key, std::array<std::int32_t, N>& target) {
  if (const Json* value = Find(key)) {
    const std::string path = PathOf(key);
    if (!value->is_array() || value->size() != N) {
      Fail(path, "expected an array of " + std::to_string(N) + " integers");
    }
    for (std::size_t i = 0; i < N; ++i) {
      target[i] = static_cast<std::int32_t>(
          IntegerIn((*value)[i], path + "[" + std::to_string(i) + "]", INT32_MIN, INT32_MAX));
    }
  }
}

// Parses JSON text; raises EDescriptionError for invalid JSON and for a key given twice in one
// object.
Json ParseJson(std::string_view text);

} // namespace kinovaly::description
