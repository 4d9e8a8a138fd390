// The output formats of quorvel: the entries of a reply (keys as on the wire,
// values unescaped, all UTF-8) as JSON, as a table for a person, and as
// key=value text.
#ifndef QUORVEL_APP_QUORVEL_OUTPUT_H_
#define QUORVEL_APP_QUORVEL_OUTPUT_H_

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::app {

enum class TFormat { Json, JsonLines, Table, Text };

using TEntry = std::vector<std::pair<std::string, std::string>>;
using TEntries = std::vector<TEntry>;

// One object per entry, keys in their order.
nlohmann::ordered_json EntryJson(const TEntry& Entry);
nlohmann::ordered_json EntriesJson(const TEntries& Entries);

// Compact JSON on one line; invalid UTF-8 is replaced, never refused.
std::string JsonText(const nlohmann::ordered_json& Value);

// Columns in the order the keys first appear, a header line, and a line per
// entry; each line cut to Width characters when it is given (a terminal).
std::vector<std::string> TableLines(const TEntries& Entries, std::optional<std::size_t> Width);

// key=value lines with a blank line between entries.
std::vector<std::string> TextLines(const TEntries& Entries);

// The characters (code points) of UTF-8 Text.
std::size_t Characters(std::string_view Text);

// Writes Lines to standard output in one write, each with the system's line end;
// false when the output is closed.
bool WriteOut(const std::vector<std::string>& Lines);
bool WriteOut(const std::string& Line);
bool WriteError(const std::string& Line);

}  // namespace quorvel::app

#endif  // QUORVEL_APP_QUORVEL_OUTPUT_H_
