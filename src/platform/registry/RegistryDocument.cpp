/*
 * Reads and writes the settings file in .reg syntax and holds it as an ordered list of keys, each
 * with ordered values. Parser walks the text line by line, accepting one optional header, sections
 * and values (quoted text, dword, or hex data kept verbatim), and merges repeated sections and
 * values case-insensitively through hash indexes; any malformed line fails the whole parse with a
 * line-numbered problem. Format writes the keys back in the same order, so text, integer and hex
 * values survive a round trip.
 */
#include "RegistryDocument.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <utility>

namespace kinovaly {

namespace {

constexpr std::string_view FileComment =
    "; Settings of the Kinovaly player, in the syntax of .reg files.\n"
    "; The player rewrites this file; change it only while no player runs.\n";

// Bytes are taken as unsigned, so bytes from 0x80 up are not control characters.
bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Only '\' and '"' are escaped; e.g. a"b\c becomes "a\"b\\c", which Unquote reads back.
std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') {
      quoted += '\\';
    }
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// Reads a quoted text at the start of `rest` and moves `rest` past it.
std::optional<std::string> Unquote(std::string_view& rest) {
  // rest is left unchanged on failure and moved past the closing quote on success.
  if (rest.empty() || rest.front() != '"') {
    return std::nullopt;
  }
  std::string text;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '"') {
      rest.remove_prefix(i + 1);
      return text;
    }
    if (c == '\\') {
      if (++i == rest.size() || (rest[i] != '\\' && rest[i] != '"')) {
        return std::nullopt;
      }
      c = rest[i];
    } else if (IsControl(c)) {
      return std::nullopt;
    }
    text += c;
  }
  return std::nullopt; // no closing quote
}

std::optional<std::uint32_t> ParseDword(std::string_view digits) {
  // At most 8 hex digits, so the value fits 32 bits; e.g. 0000002a gives 42.
  if (digits.empty() || digits.size() > 8 ||
      !std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const char c : digits) {
    const char lower = LowerAscii(c);
    value = value * 16 + static_cast<std::uint32_t>(lower <= '9' ? lower - '0' : lower - 'a' + 10);
  }
  return value;
}

// Whether `bytes` is a comma-separated list of 1- or 2-digit hex bytes (or nothing).
bool IsHexByteList(std::string_view bytes) {
  if (bytes.empty()) {
    return true;
  }
  std::size_t start = 0;
  while (true) {
    // E.g. 1,ff is accepted; 01,,02 and a trailing comma fail on an empty token, 123 on a token
    // too long.
    const std::size_t comma = std::min(bytes.find(',', start), bytes.size());
    const std::string_view token = bytes.substr(start, comma - start);
    if (token.empty() || token.size() > 2 || !std::all_of(token.begin(), token.end(), IsHexDigit)) {
      return false;
    }
    if (comma == bytes.size()) {
      return true;
    }
    start = comma + 1;
  }
}

// The byte list after "hex:" or "hex(N):", or nothing when `data` has neither prefix.
std::optional<std::string_view> HexPayload(std::string_view data) {
  if (StartsWithIgnoringCase(data, "hex:")) {
    return data.substr(4);
  }
  if (!StartsWithIgnoringCase(data, "hex(")) {
    return std::nullopt;
  }
  // The type between the parentheses must be one or more hex digits; e.g. hex(7):00,01 gives
  // 00,01, while hex():00 fails because close is 4.
  const std::size_t close = data.find("):");
  if (close == std::string_view::npos || close == 4 ||
      !std::all_of(data.begin() + 4, data.begin() + static_cast<std::ptrdiff_t>(close),
                   IsHexDigit)) {
    return std::nullopt;
  }
  return data.substr(close + 2);
}

class Parser {
public:
  explicit Parser(std::string_view text) : text_(text) {
    // A fixed three-byte prefix, when present, is skipped so the first line compares as written.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
      text_.remove_prefix(3);
    }
  }

  std::optional<std::vector<RegistryKey>> Run(std::string* problem) {
    RegistryKey* current = nullptr;
    // Either header line is accepted only as the first line that is not blank or a comment;
    // anywhere later it fails the parse.
    bool headerAllowed = true;
    while (NextLine()) {
      if (IsBlank(line_) || line_.front() == ';') {
        continue;
      }
      if (headerAllowed &&
          (line_ == "REGEDIT4" || line_ == "Windows Registry Editor Version 5.00")) {
        headerAllowed = false;
        continue;
      }
      headerAllowed = false;
      if (line_.front() == '[') {
        // At least one character must stand between the brackets, so [] fails.
        if (line_.back() != ']' || line_.size() < 3) {
          return Fail(problem, "a section name is not closed by ']'");
        }
        const std::string_view path = line_.substr(1, line_.size() - 2);
        if (!IsStorableKeyPath(path)) {
          return Fail(problem, "the key name is empty or holds a control character");
        }
        // current stays valid until the next Section, since only Section adds to keys_.
        current = &Section(path);
      } else if (line_.front() == '"' || line_.front() == '@') {
        if (current == nullptr) {
          return Fail(problem, "a value comes before the first section");
        }
        std::optional<RegistryValue> value = ReadValue();
        if (!value) {
          return Fail(problem, "the value is not in the form \"name\"=data");
        }
        AddValue(*current, std::move(*value));
      } else {
        return Fail(problem, "the line is neither a section nor a value");
      }
    }
    return std::move(keys_);
  }

private:
  // A repeated section adds to the first one, and a repeated value replaces the earlier one,
  // as importing the file would. Hash lookups keep a hostile file of many short lines linear.
  RegistryKey& Section(std::string_view path) {
    // Keys are indexed by their folded path; a new key also gets its own empty value index at the
    // same position.
    const auto [entry, added] = keyIndex_.try_emplace(Folded(path), keys_.size());
    if (added) {
      keys_.push_back(RegistryKey{std::string(path), {}});
      valueIndex_.emplace_back();
    }
    // currentIndex_ tells AddValue which value index belongs to current, so values may be added
    // only after the Section that set it.
    currentIndex_ = entry->second;
    return keys_[currentIndex_];
  }

  void AddValue(RegistryKey& key, RegistryValue value) {
    auto& index = valueIndex_[currentIndex_];
    const auto [entry, added] = index.try_emplace(Folded(value.Name), key.Values.size());
    if (added) {
      key.Values.push_back(std::move(value));
    } else {
      // The replaced value keeps the earlier spelling of the name; e.g. "Size" then "SIZE" leaves
      // one value named Size holding the later data.
      value.Name = std::move(key.Values[entry->second].Name);
      key.Values[entry->second] = std::move(value);
    }
  }

  static std::string Folded(std::string_view name) {
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), LowerAscii);
    return folded;
  }

  bool NextLine() {
    if (offset_ >= text_.size()) {
      return false;
    }
    // Splits on '\n' and drops one trailing '\r', so LF and CRLF files read alike; a last line
    // without a newline still counts.
    const std::size_t end = std::min(text_.find('\n', offset_), text_.size());
    line_ = text_.substr(offset_, end - offset_);
    if (!line_.empty() && line_.back() == '\r') {
      line_.remove_suffix(1);
    }
    offset_ = end + 1;
    ++lineNumber_;
    return true;
  }

  std::optional<RegistryValue> ReadValue() {
    std::string_view rest = line_;
    RegistryValue value;
    // @ is the default value and gets an empty name, which Format writes back as @.
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else {
      std::optional<std::string> name = Unquote(rest);
      // A quoted empty name is refused; an empty name stands only for @.
      if (!name || name->empty()) {
        return std::nullopt;
      }
      value.Name = std::move(*name);
    }
    if (rest.empty() || rest.front() != '=') {
      return std::nullopt;
    }
    rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '"') {
      std::optional<std::string> text = Unquote(rest);
      // The text must end the line; anything after the closing quote fails.
      if (!text || !rest.empty()) {
        return std::nullopt;
      }
      value.Type = RegistryValueType::Text;
      value.Text = std::move(*text);
      return value;
    }
    // The prefix compares case-insensitively, so DWORD: is accepted too.
    if (StartsWithIgnoringCase(rest, "dword:")) {
      const std::optional<std::uint32_t> number = ParseDword(rest.substr(6));
      if (!number) {
        return std::nullopt;
      }
      value.Type = RegistryValueType::Integer;
      value.Number = *number;
      return value;
    }
    return ReadOtherData(rest, std::move(value));
  }

  // A hex byte list, possibly continued over several lines by a trailing '\'.
  std::optional<RegistryValue> ReadOtherData(std::string_view rest, RegistryValue value) {
    const std::optional<std::string_view> payload = HexPayload(rest);
    if (!payload) {
      return std::nullopt;
    }
    value.Type = RegistryValueType::Other;
    // Data keeps the exact text after '=', continuation lines joined by '\n', so Format writes the
    // value back unchanged; bytes is built only to validate it.
    value.Data = std::string(rest);
    std::string bytes;
    std::string_view part = *payload;
    while (!part.empty() && part.back() == '\\') {
      bytes += part.substr(0, part.size() - 1);
      // A continuation at the end of the text fails the value.
      if (!NextLine()) {
        return std::nullopt;
      }
      value.Data += '\n';
      value.Data += line_;
      const std::size_t indent = line_.find_first_not_of(" \t");
      part = indent == std::string_view::npos ? std::string_view() : line_.substr(indent);
    }
    bytes += part;
    if (!IsHexByteList(bytes)) {
      return std::nullopt;
    }
    return value;
  }

  // Returns nullopt so each caller can return it directly as the parse result.
  std::nullopt_t Fail(std::string* problem, const char* what) const {
    if (problem != nullptr) {
      *problem = "line " + std::to_string(lineNumber_) + ": " + what;
    }
    return std::nullopt;
  }

  std::vector<RegistryKey> keys_;
  std::unordered_map<std::string, std::size_t> keyIndex_;
  std::vector<std::unordered_map<std::string, std::size_t>> valueIndex_; // per key
  std::size_t currentIndex_ = 0;
  std::string_view text_;
  std::size_t offset_ = 0;
  std::string_view line_;
  int lineNumber_ = 0;
};

} // namespace

// Case folding covers ASCII letters only.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

bool IsStorableText(std::string_view text) {
  return std::none_of(text.begin(), text.end(), IsControl);
}

bool IsStorableKeyPath(std::string_view path) {
  // No empty component: no leading or trailing '\' and no two '\' in a row.
  if (path.empty() || !IsStorableText(path) || path.front() == '\\' || path.back() == '\\') {
    return false;
  }
  return path.find("\\\\") == std::string_view::npos;
}

std::optional<RegistryDocument> RegistryDocument::Parse(std::string_view text,
                                                        std::string* problem) {
  std::optional<std::vector<RegistryKey>> keys = Parser(text).Run(problem);
  if (!keys) {
    return std::nullopt;
  }
  RegistryDocument document;
  document.keys_ = std::move(*keys);
  return document;
}

std::string RegistryDocument::Format() const {
  std::string text(FileComment);
  for (const RegistryKey& key : keys_) {
    text += "\n[" + key.Path + "]\n";
    for (const RegistryValue& value : key.Values) {
      text += value.Name.empty() ? std::string("@") : Quote(value.Name);
      text += '=';
      switch (value.Type) {
      case RegistryValueType::Text: text += Quote(value.Text); break;
      case RegistryValueType::Integer: {
        // Eight digits and the terminator; %08x of a 32-bit value never needs more.
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value.Number));
        text += "dword:";
        text += digits;
        break;
      }
      // Other values hold their raw text, continuation lines included.
      case RegistryValueType::Other: text += value.Data; break;
      }
      text += '\n';
    }
  }
  return text;
}

bool RegistryDocument::KeyExists(std::string_view path) const {
  // A path exists when a key has it exactly or lies below it: with only A\B\C in the file, A and
  // A\B exist too. The '\' check keeps A\Bc from making A\B exist.
  return std::any_of(keys_.begin(), keys_.end(), [path](const RegistryKey& key) {
    const std::string_view own = key.Path;
    return SameName(own, path) || (own.size() > path.size() && own[path.size()] == '\\' &&
                                   SameName(own.substr(0, path.size()), path));
  });
}

// Exact path only, unlike KeyExists, found by a linear search over all keys.
const RegistryKey* RegistryDocument::FindKey(std::string_view path) const {
  const auto found = std::find_if(keys_.begin(), keys_.end(), [path](const RegistryKey& key) {
    return SameName(key.Path, path);
  });
  return found == keys_.end() ? nullptr : &*found;
}

RegistryKey* RegistryDocument::FindKeyMutable(std::string_view path) {
  // Reuses the const search; casting the result back is allowed because this object is not const.
  return const_cast<RegistryKey*>(std::as_const(*this).FindKey(path));
}

RegistryKey& RegistryDocument::EnsureKey(std::string_view path) {
  if (RegistryKey* key = FindKeyMutable(path)) {
    return *key;
  }
  // Adds only this path, not its parents, which KeyExists counts as existing anyway; the reference
  // lasts until the next key is added.
  keys_.push_back(RegistryKey{std::string(path), {}});
  return keys_.back();
}

const RegistryValue* FindValue(const RegistryKey& key, std::string_view name) {
  const auto found =
      std::find_if(key.Values.begin(), key.Values.end(),
                   [name](const RegistryValue& value) { return SameName(value.Name, name); });
  return found == key.Values.end() ? nullptr : &*found;
}

// On a match the earlier spelling of the name is kept, as in the parser; otherwise the value goes
// at the end.
void SetValue(RegistryKey& key, RegistryValue value) {
  for (RegistryValue& existing : key.Values) {
    if (SameName(existing.Name, value.Name)) {
      value.Name = std::move(existing.Name);
      existing = std::move(value);
      return;
    }
  }
  key.Values.push_back(std::move(value));
}

} // namespace kinovaly
