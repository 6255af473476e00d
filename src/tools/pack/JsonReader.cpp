/*
 * Checks JSON values one at a time against the type and range a saver record field needs, turning
 * texts into the ANSI code page and hex strings into bytes. JsonObject wraps one object: each
 * typed getter marks its key as known and writes the target only when the key is present, so
 * RefuseUnknownKeys, called after every getter and Ignore, reports a key nobody asked for. Every
 * failure goes through Fail, which puts the JSON path of the value in front of the message.
 * ParseJson builds the tree and refuses a key repeated within one object.
 */
#include "JsonReader.h"

#include "platform/core/AnsiText.h"
#include "scenefile/Real48.h"

#include <limits>
#include <vector>

namespace kinovaly::description {

void Fail(const std::string& path, const std::string& problem) {
  // An empty path, as for errors about the whole document, leaves the message bare; otherwise it
  // reads like "a.b[2]: expected a string".
  throw EDescriptionError(path.empty() ? problem : path + ": " + problem);
}

std::int64_t IntegerIn(const Json& value, const std::string& path, std::int64_t min,
                       std::int64_t max) {
  const std::string range = "an integer from " + std::to_string(min) + " to " + std::to_string(max);
  if (!value.is_number_integer()) {
    Fail(path, "expected " + range);
  }
  // Non-negative integers may be held as unsigned, so they are compared as uint64. The lower bound
  // only matters when min is positive, since any unsigned value already meets a min of zero or
  // less.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(max) ||
        (min > 0 && number < static_cast<std::uint64_t>(min))) {
      Fail(path, std::to_string(number) + " is not " + range);
    }
    return static_cast<std::int64_t>(number);
  }
  const auto number = value.get<std::int64_t>();
  if (number < min || number > max) {
    Fail(path, std::to_string(number) + " is not " + range);
  }
  return number;
}

double RealValue(const Json& value, const std::string& path) {
  if (!value.is_number()) {
    Fail(path, "expected a number");
  }
  return value.get<double>();
}

bool BoolValue(const Json& value, const std::string& path) {
  if (!value.is_boolean()) {
    Fail(path, "expected true or false");
  }
  return value.get<bool>();
}

std::string TextValue(const Json& value, const std::string& path) {
  if (!value.is_string()) {
    Fail(path, "expected a string");
  }
  const auto& utf8 = value.get_ref<const std::string&>();
  std::string ansi = Utf8ToAnsi(utf8);
  // Converting back and comparing catches characters the code page lacks, which would not survive
  // the conversion.
  if (AnsiToUtf8(ansi) != utf8) {
    Fail(path, "has characters that code page " + std::to_string(AnsiCodePage()) + " cannot hold");
  }
  // The limit counts bytes of the ANSI form, not of the UTF-8 input.
  if (ansi.size() > 255) {
    Fail(path, "is " + std::to_string(ansi.size()) + " bytes long; a text holds at most 255");
  }
  return ansi;
}

ByteBlock HexValue(const Json& value, const std::string& path) {
  if (!value.is_string()) {
    Fail(path, "expected a string of hexadecimal digits");
  }
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() % 2 != 0) {
    Fail(path, "expected two hexadecimal digits per byte, got an odd number of digits");
  }
  // Fail never returns, so the lambda needs no value after it.
  auto digit = [&](char c) -> std::uint8_t {
    if (c >= '0' && c <= '9')
      return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
      return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
      return static_cast<std::uint8_t>(c - 'A' + 10);
    Fail(path, std::string("'") + c + "' is not a hexadecimal digit");
  };
  ByteBlock bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The first digit of each pair is the high nibble: "0aFf" gives the bytes 0x0A and 0xFF.
    bytes[i] = static_cast<std::uint8_t>(digit(text[2 * i]) << 4 | digit(text[2 * i + 1]));
  }
  return bytes;
}

// value_ is a reference, so the Json tree must outlive this object.
JsonObject::JsonObject(const Json& value, std::string path)
    : value_(value), path_(std::move(path)) {
  if (!value_.is_object()) {
    Fail(path_, "expected an object");
  }
}

std::string JsonObject::PathOf(std::string_view key) const {
  // With path "a[1]" and key "b" this gives "a[1].b"; at the top level, with an empty path, just
  // "b".
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

const Json* JsonObject::Find(std::string_view key) {
  // Recorded before the lookup, so a key that is asked for but absent still counts as known.
  known_.emplace(key);
  const auto found = value_.find(key);
  return found == value_.end() ? nullptr : &*found;
}

void JsonObject::Int32(std::string_view key, std::int32_t& target) {
  if (const Json* value = Find(key)) {
    target = static_cast<std::int32_t>(IntegerIn(*value, PathOf(key), INT32_MIN, INT32_MAX));
  }
}

void JsonObject::Byte(std::string_view key, std::uint8_t& target) {
  if (const Json* value = Find(key)) {
    target = static_cast<std::uint8_t>(IntegerIn(*value, PathOf(key), 0, 255));
  }
}

void JsonObject::Bool(std::string_view key, bool& target) {
  if (const Json* value = Find(key)) {
    target = BoolValue(*value, PathOf(key));
  }
}

// For example, -1 and 4294967295 both give 0xFFFFFFFF.
void JsonObject::Color(std::string_view key, std::uint32_t& target) {
  if (const Json* value = Find(key)) {
    // Negative numbers are the same 32 bits read as signed, as a colour stored in an int32 is.
    target = static_cast<std::uint32_t>(IntegerIn(*value, PathOf(key), INT32_MIN, UINT32_MAX));
  }
}

void JsonObject::Real(std::string_view key, double& target) {
  if (const Json* value = Find(key)) {
    const double real = RealValue(*value, PathOf(key));
    // The conversion only checks the range; target gets the unconverted double.
    if (!DoubleToReal48(real)) {
      Fail(PathOf(key), "is beyond the range of a 6-byte real");
    }
    target = real;
  }
}

void JsonObject::Text(std::string_view key, std::string& target) {
  if (const Json* value = Find(key)) {
    target = TextValue(*value, PathOf(key));
  }
}

void JsonObject::TextList(std::string_view key, std::vector<std::string>& target) {
  if (const Json* value = Find(key)) {
    // Filled separately and moved in at the end, so an element that fails leaves target as it was.
    std::vector<std::string> texts;
    ForEachElement(*value, PathOf(key), [&](const Json& element, const std::string& path) {
      texts.push_back(TextValue(element, path));
    });
    target = std::move(texts);
  }
}

void JsonObject::Block(std::string_view key, ByteBlock& target) {
  if (const Json* value = Find(key)) {
    target = HexValue(*value, PathOf(key));
  }
}

void JsonObject::Ignore(std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    known_.emplace(key);
  }
}

void JsonObject::RefuseUnknownKeys() const {
  // Reports the first unknown key in key order, since nlohmann::json keeps object keys sorted.
  for (const auto& [key, value] : value_.items()) {
    if (known_.find(key) == known_.end()) {
      Fail(PathOf(key), "unknown key");
    }
  }
}

Json ParseJson(std::string_view text) {
  // One set of keys per object being parsed, to find a key given twice.
  std::vector<std::set<std::string>> keysOfOpenObjects;
  const Json::parser_callback_t checkKeys = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
    // Each nested object pushes its own set, so the same key in two different objects is accepted.
    case Json::parse_event_t::object_start: keysOfOpenObjects.emplace_back(); break;
    case Json::parse_event_t::object_end: keysOfOpenObjects.pop_back(); break;
    case Json::parse_event_t::key:
      if (!keysOfOpenObjects.back().insert(parsed.get<std::string>()).second) {
        Fail("", "the key \"" + parsed.get<std::string>() + "\" is given twice in one object");
      }
      break;
    default: break;
    }
    // Returning true keeps every value in the result.
    return true;
  };
  // Only the parser's own exceptions are reworded here; the duplicate-key error from the callback
  // is already an EDescriptionError.
  try {
    return Json::parse(text.begin(), text.end(), checkKeys);
  } catch (const Json::exception& error) {
    // Syntax errors, and numbers too large for a double ("1e999"), which the parser raises as a
    // range error.
    throw EDescriptionError(std::string("not valid JSON: ") + error.what());
  }
}

} // namespace kinovaly::description
