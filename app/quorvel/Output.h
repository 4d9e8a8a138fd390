// The output formats of quorvel: the entries of a reply (keys as on the wire,
// values unescaped, all UTF-8) as JSON, as a table for a person, and as
// key=value text.
#ifndef QUORVEL_APP_QUORVEL_OUTPUT_H_
#define QUORVEL_APP_QUORVEL_OUTPUT_H_

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <stdexcept>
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

// Text from a server (a value, a key, a name) as table, text and tree show it:
// as text, never as commands to the terminal. Line breaks and tabs become
// "\n", "\r", "\t"; every other control character (U+0000 to U+001F, U+007F,
// U+0080 to U+009F) and each bidirectional override or isolate (U+202A to
// U+202E, U+2066 to U+2069) becomes U+FFFD, as quorvel-nicks replaces control
// characters; invalid UTF-8 becomes U+FFFD too.
std::string Shown(std::string_view Text);

// Columns in the order the keys first appear, a header line, and a line per
// entry, keys and values Shown; each line cut to Width characters when it is
// given (a terminal).
std::vector<std::string> TableLines(const TEntries& Entries, std::optional<std::size_t> Width);

// key=value lines (both Shown) with a blank line between entries.
std::vector<std::string> TextLines(const TEntries& Entries);

// The characters (code points) of UTF-8 Text.
std::size_t Characters(std::string_view Text);

// Standard output could not be written (a full disk, say): what is there is
// incomplete. Exit status 4.
class EOutputLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The reader of standard output went away (a closed pipe, "| head"): nobody
// wants the rest, and the tool ends quietly.
class EOutputClosed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes Lines to standard output in one write, each with the system's line end.
// Throws EOutputClosed or EOutputLost when it was not all written.
void WriteOut(const std::vector<std::string>& Lines);
void WriteOut(const std::string& Line);
// Closes standard output, which reports an error a file system held back;
// throws as WriteOut.
void CloseOut();
// Writes Line to standard error; nowhere to report a failure.
void WriteError(const std::string& Line);

}  // namespace quorvel::app

#endif  // QUORVEL_APP_QUORVEL_OUTPUT_H_
