/*
 * Turns the entries of a reply into output lines and writes them. JSON goes through EntryJson,
 * EntriesJson and JsonText. Table and text lines pass every key and value through Shown, so server
 * text reaches the terminal only as visible characters. TableLines measures with Characters and
 * cuts with CutTo. WriteOut and CloseOut turn a short write into EOutputClosed or EOutputLost
 * through Check, and CloseOut after the last WriteOut still reports an error held back until
 * close.
 */
#include "app/quorvel/Output.h"

#include <algorithm>

#include "platform/Console.h"
#include "platform/TextEncoding.h"

namespace quorvel::app {

namespace {

// The characters that set the direction of the text after them: a name
// holding one shows the rest of its line reversed.
bool IsDirectionControl(char16_t C) { return (C >= 0x202A && C <= 0x202E) || (C >= 0x2066 && C <= 0x2069); }

// Throws unless Written is all.
void Check(platform::Console::TWritten Written) {
  // Any other result counts as fully written and returns quietly.
  if (Written == platform::Console::TWritten::Closed) throw EOutputClosed("standard output was closed");
  if (Written == platform::Console::TWritten::Failed)
    throw EOutputLost("standard output could not be written (a full disk?): the output is incomplete");
}

// Keeps the first Width code points of Line, skipping UTF-8 continuation bytes so no character is
// split: with Width 3, "abcde" meets its fourth lead byte at index 3 and yields "abc"; a line of
// Width characters or fewer comes back whole.
std::string CutTo(std::string Line, std::size_t Width) {
  std::size_t Seen = 0;
  for (std::size_t I = 0; I < Line.size(); ++I) {
    if ((static_cast<unsigned char>(Line[I]) & 0xC0) == 0x80) continue;
    if (Seen++ == Width) return Line.substr(0, I);
  }
  return Line;
}

}  // namespace

std::string Shown(std::string_view Text) {
  std::u16string Out;
  for (const char16_t C : platform::Utf16FromUtf8(Text)) {
    // Line breaks and tabs keep their meaning readable, and every entry its line.
    if (C == u'\n')
      Out += u"\\n";
    else if (C == u'\r')
      Out += u"\\r";
    else if (C == u'\t')
      Out += u"\\t";
    else if (IsDirectionControl(C))
      Out += u'\uFFFD';
    else
      platform::AppendWithoutControls(Out, std::u16string_view(&C, 1));
  }
  return platform::ValidUtf8FromUtf16(Out);
}

// ordered_json keeps keys in insertion order; a key repeated in Entry keeps its first position and
// takes the last value.
nlohmann::ordered_json EntryJson(const TEntry& Entry) {
  nlohmann::ordered_json Object = nlohmann::ordered_json::object();
  for (const auto& [Key, Value] : Entry) Object[Key] = Value;
  return Object;
}

nlohmann::ordered_json EntriesJson(const TEntries& Entries) {
  nlohmann::ordered_json Array = nlohmann::ordered_json::array();
  for (const TEntry& Entry : Entries) Array.push_back(EntryJson(Entry));
  return Array;
}

std::string JsonText(const nlohmann::ordered_json& Value) {
  // Indent -1 gives one line, false keeps non-ASCII as UTF-8 rather than escapes, and replace puts
  // U+FFFD for invalid bytes instead of throwing.
  return Value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::size_t Characters(std::string_view Text) {
  // Counts bytes that are not continuation bytes (10xxxxxx), which equals the code points of valid
  // UTF-8, the form Shown returns.
  return static_cast<std::size_t>(
      std::count_if(Text.begin(), Text.end(), [](char C) { return (static_cast<unsigned char>(C) & 0xC0) != 0x80; }));
}

std::vector<std::string> TableLines(const TEntries& Entries, std::optional<std::size_t> Width) {
  std::vector<std::string> Columns;
  // Columns follow the first appearance of each key across all entries; an entry lacking a key
  // leaves that cell empty.
  for (const TEntry& Entry : Entries)
    for (const auto& [Key, Value] : Entry)
      if (std::find(Columns.begin(), Columns.end(), Key) == Columns.end()) Columns.push_back(Key);
  std::vector<std::vector<std::string>> Cells(Entries.size() + 1, std::vector<std::string>(Columns.size()));
  for (std::size_t C = 0; C < Columns.size(); ++C) Cells[0][C] = Shown(Columns[C]);
  for (std::size_t R = 0; R < Entries.size(); ++R)
    for (const auto& [Key, Value] : Entries[R]) {
      const auto At = static_cast<std::size_t>(std::find(Columns.begin(), Columns.end(), Key) - Columns.begin());
      // Only a still-empty cell is filled, so a key repeated in one entry shows its first
      // non-empty value.
      if (Cells[R + 1][At].empty()) Cells[R + 1][At] = Shown(Value);
    }
  std::vector<std::size_t> Widths(Columns.size());
  for (const auto& Row : Cells)
    for (std::size_t C = 0; C < Row.size(); ++C) Widths[C] = std::max(Widths[C], Characters(Row[C]));
  std::vector<std::string> Lines;
  for (const auto& Row : Cells) {
    std::string Line;
    for (std::size_t C = 0; C < Row.size(); ++C) {
      Line += Row[C];
      // Pads each cell but the last to its column width plus two spaces: with widths 2 and 5,
      // header "id" gets 2 spaces before "name" and "7" gets 3; the last column has no trailing
      // blanks.
      if (C + 1 < Row.size()) Line += std::string(Widths[C] - Characters(Row[C]) + 2, ' ');
    }
    Lines.push_back(Width ? CutTo(std::move(Line), *Width) : std::move(Line));
  }
  return Lines;
}

std::vector<std::string> TextLines(const TEntries& Entries) {
  std::vector<std::string> Lines;
  for (const TEntry& Entry : Entries) {
    // A blank line goes before every entry but the first, so entries are separated, not followed,
    // by one.
    if (!Lines.empty()) Lines.emplace_back();
    for (const auto& [Key, Value] : Entry) Lines.push_back(Shown(Key) + "=" + Shown(Value));
  }
  return Lines;
}

void WriteOut(const std::vector<std::string>& Lines) {
  std::vector<std::u16string> Texts;
  for (const std::string& Line : Lines) Texts.push_back(platform::Utf16FromUtf8(Line));
  // An empty list writes nothing and cannot throw.
  if (!Texts.empty()) Check(platform::Console::WriteLines(Texts));
}

void WriteOut(const std::string& Line) { Check(platform::Console::WriteLine(platform::Utf16FromUtf8(Line))); }

void CloseOut() { Check(platform::Console::CloseOutput()); }

void WriteError(const std::string& Line) {
  // The result is not checked, so a failed write to standard error throws nothing.
  platform::Console::WriteLine(platform::Utf16FromUtf8(Line), platform::Console::TStream::Error);
}

}  // namespace quorvel::app
