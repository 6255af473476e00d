#include "XScreenSaverPrograms.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace kinovaly {

namespace {

constexpr std::string_view EntrySeparator = "\\n";

struct Lines {
  std::vector<std::string> Items;
  bool EndsWithNewline = true;
};

Lines SplitLines(std::string_view text) {
  Lines lines;
  lines.EndsWithNewline = text.empty() || text.back() == '\n';
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.Items.emplace_back(text.substr(start));
      break;
    }
    lines.Items.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string JoinLines(const Lines& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.Items.size(); ++i) {
    text += lines.Items[i];
    if (i + 1 < lines.Items.size() || lines.EndsWithNewline) {
      text += '\n';
    }
  }
  return text;
}

std::string_view TrimRight(std::string_view text) {
  const std::size_t end = text.find_last_not_of(" \t\r");
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view TrimLeft(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// A line that goes on in the next one ends in an odd number of backslashes.
bool Continues(std::string_view line) {
  const std::string_view trimmed = TrimRight(line);
  std::size_t count = 0;
  while (count < trimmed.size() && trimmed[trimmed.size() - 1 - count] == '\\') {
    ++count;
  }
  return count % 2 == 1;
}

bool IsBlank(std::string_view line) { return TrimLeft(TrimRight(line)).empty(); }

// The line's text without the backslash that continues it.
std::string_view WithoutContinuation(std::string_view line) {
  const std::string_view trimmed = TrimRight(line);
  return Continues(line) ? TrimRight(trimmed.substr(0, trimmed.size() - 1)) : trimmed;
}

// Where the programs resource is: its first and last line. The name may carry a class or
// wildcard prefix ("*programs:", "xscreensaver.programs:").
struct ProgramsValue {
  std::size_t Header = 0;
  std::size_t Last = 0;
  // Where the value starts in the header line, just after the colon.
  std::size_t ValueStart = 0;
};

std::optional<ProgramsValue> FindPrograms(const Lines& lines) {
  for (std::size_t i = 0; i < lines.Items.size(); ++i) {
    const std::string& line = lines.Items[i];
    const std::string_view text = TrimLeft(line);
    if (text.empty() || text[0] == '!' || text[0] == '#') {
      continue;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
      continue;
    }
    std::string_view name = TrimRight(text.substr(0, colon));
    const std::size_t dot = name.find_last_of(".*");
    if (dot != std::string_view::npos) {
      name.remove_prefix(dot + 1);
    }
    if (name == "programs") {
      ProgramsValue value;
      value.Header = i;
      value.ValueStart = line.size() - text.size() + colon + 1;
      value.Last = i;
      while (value.Last + 1 < lines.Items.size() && Continues(lines.Items[value.Last])) {
        ++value.Last;
      }
      return value;
    }
    // Lines that continue this other resource are not resource names.
    while (i + 1 < lines.Items.size() && Continues(lines.Items[i])) {
      ++i;
    }
  }
  return std::nullopt;
}

// The value's text on one line of it: after the colon on the header line.
std::string_view ValueOn(const Lines& lines, const ProgramsValue& value, std::size_t line) {
  std::string_view text = lines.Items[line];
  if (line == value.Header) {
    text.remove_prefix(value.ValueStart);
  }
  return TrimLeft(WithoutContinuation(text));
}

// The number of entries in the value lines up to and including `upTo`.
std::size_t CountEntries(const Lines& lines, const ProgramsValue& value, std::size_t upTo) {
  std::string joined;
  for (std::size_t i = value.Header; i <= upTo; ++i) {
    joined += ValueOn(lines, value, i);
  }
  std::size_t count = 0;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find(EntrySeparator, start);
    if (end == std::string::npos) {
      end = joined.size();
    }
    if (!IsBlank(std::string_view(joined).substr(start, end - start))) {
      ++count;
    }
    start = end + EntrySeparator.size();
  }
  return count;
}

std::string EntryText(std::string_view label, std::string_view command) {
  std::string entry = "  \"";
  entry += label;
  entry += "\"  ";
  entry += command;
  entry += " \\n";
  return entry;
}

std::optional<std::size_t> FindMarked(const Lines& lines, const ProgramsValue& value,
                                      std::string_view marker) {
  for (std::size_t i = value.Header; i <= value.Last; ++i) {
    if (ValueOn(lines, value, i).find(marker) != std::string_view::npos) {
      return i;
    }
  }
  return std::nullopt;
}

} // namespace

std::string ShellWord(std::string_view word) {
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._+-,:=@%").find(c) != std::string_view::npos;
  });
  if (plain) {
    return std::string(word);
  }
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string ProgramsValueText(std::string_view command) {
  std::string text;
  for (const char c : command) {
    if (c == '\\') {
      text += '\\';
    }
    text += c;
  }
  return text;
}

ProgramsEdit AddProgram(std::string_view file, std::string_view label, std::string_view command,
                        std::string_view marker) {
  Lines lines = SplitLines(file);
  const std::string entry = EntryText(label, command);
  ProgramsEdit edit;
  const std::optional<ProgramsValue> found = FindPrograms(lines);
  if (!found) {
    if (!lines.Items.empty() && !lines.EndsWithNewline) {
      lines.EndsWithNewline = true;
    }
    lines.Items.push_back("programs:\t\t\\");
    lines.Items.push_back(entry + "\\");
    lines.Items.push_back("");
    lines.EndsWithNewline = true;
    edit.Text = JoinLines(lines);
    edit.Changed = true;
    edit.Position = 1;
    return edit;
  }
  ProgramsValue value = *found;

  std::size_t at = 0;
  if (const std::optional<std::size_t> marked = FindMarked(lines, value, marker)) {
    at = *marked;
    // The entry of the same saver: replaced where it differs, in its place in the list, with
    // the separator it may have started with.
    const bool separates = TrimLeft(lines.Items[at]).starts_with(EntrySeparator);
    std::string line = (separates ? std::string(EntrySeparator) : std::string()) + entry +
                       (Continues(lines.Items[at]) ? "\\" : "");
    if (at != value.Header && lines.Items[at] != line) {
      lines.Items[at] = std::move(line);
    }
  } else if (value.Last > value.Header && IsBlank(lines.Items[value.Last])) {
    // The usual list: entries ending in "\n\" and an empty line that closes it.
    const std::string_view before = ValueOn(lines, value, value.Last - 1);
    const bool separated = before.empty() || before.ends_with(EntrySeparator);
    at = value.Last;
    lines.Items.insert(lines.Items.begin() + static_cast<std::ptrdiff_t>(at),
                       (separated ? "" : "\\n") + entry + "\\");
  } else {
    // The list's last line holds an entry (or is the header): it goes on to the new entry.
    std::string& last = lines.Items[value.Last];
    const std::string text(ValueOn(lines, value, value.Last));
    last = std::string(WithoutContinuation(last));
    if (!text.empty() && !text.ends_with(EntrySeparator)) {
      last += " \\n";
    }
    last += "\\";
    at = value.Last + 1;
    lines.Items.insert(lines.Items.begin() + static_cast<std::ptrdiff_t>(at), entry);
  }
  edit.Text = JoinLines(lines);
  edit.Changed = edit.Text != file;
  value = *FindPrograms(lines);
  edit.Position = CountEntries(lines, value, at);
  return edit;
}

ProgramsEdit RemovePrograms(std::string_view file, std::string_view marker) {
  Lines lines = SplitLines(file);
  ProgramsEdit edit;
  for (std::optional<ProgramsValue> value = FindPrograms(lines); value;
       value = FindPrograms(lines)) {
    const std::optional<std::size_t> marked = FindMarked(lines, *value, marker);
    if (!marked || *marked == value->Header) {
      break;
    }
    const bool wasLast = *marked == value->Last;
    lines.Items.erase(lines.Items.begin() + static_cast<std::ptrdiff_t>(*marked));
    if (wasLast) {
      // The line before it closes the list now: it no longer goes on.
      std::string& before = lines.Items[*marked - 1];
      const std::string_view trimmed = TrimRight(before);
      before = std::string(trimmed.substr(0, trimmed.size() - 1));
    }
    edit.Changed = true;
  }
  edit.Text = edit.Changed ? JoinLines(lines) : std::string(file);
  return edit;
}

} // namespace kinovaly
