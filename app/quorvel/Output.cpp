#include "app/quorvel/Output.h"

#include <algorithm>

#include "platform/Console.h"
#include "platform/TextEncoding.h"

namespace quorvel::app {

namespace {

// A value on one line of a table or of text: line breaks and tabs shown as
// escapes, so that every entry keeps its lines.
std::string OneLine(std::string_view Value) {
  std::string Out;
  for (char C : Value) {
    if (C == '\n')
      Out += "\\n";
    else if (C == '\r')
      Out += "\\r";
    else if (C == '\t')
      Out += "\\t";
    else
      Out += C;
  }
  return Out;
}

std::string CutTo(std::string Line, std::size_t Width) {
  std::size_t Seen = 0;
  for (std::size_t I = 0; I < Line.size(); ++I) {
    if ((static_cast<unsigned char>(Line[I]) & 0xC0) == 0x80) continue;
    if (Seen++ == Width) return Line.substr(0, I);
  }
  return Line;
}

}  // namespace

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
  return Value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::size_t Characters(std::string_view Text) {
  return static_cast<std::size_t>(
      std::count_if(Text.begin(), Text.end(), [](char C) { return (static_cast<unsigned char>(C) & 0xC0) != 0x80; }));
}

std::vector<std::string> TableLines(const TEntries& Entries, std::optional<std::size_t> Width) {
  std::vector<std::string> Columns;
  for (const TEntry& Entry : Entries)
    for (const auto& [Key, Value] : Entry)
      if (std::find(Columns.begin(), Columns.end(), Key) == Columns.end()) Columns.push_back(Key);
  std::vector<std::vector<std::string>> Cells(Entries.size() + 1, std::vector<std::string>(Columns.size()));
  for (std::size_t C = 0; C < Columns.size(); ++C) Cells[0][C] = Columns[C];
  for (std::size_t R = 0; R < Entries.size(); ++R)
    for (const auto& [Key, Value] : Entries[R]) {
      const auto At = static_cast<std::size_t>(std::find(Columns.begin(), Columns.end(), Key) - Columns.begin());
      if (Cells[R + 1][At].empty()) Cells[R + 1][At] = OneLine(Value);
    }
  std::vector<std::size_t> Widths(Columns.size());
  for (const auto& Row : Cells)
    for (std::size_t C = 0; C < Row.size(); ++C) Widths[C] = std::max(Widths[C], Characters(Row[C]));
  std::vector<std::string> Lines;
  for (const auto& Row : Cells) {
    std::string Line;
    for (std::size_t C = 0; C < Row.size(); ++C) {
      Line += Row[C];
      if (C + 1 < Row.size()) Line += std::string(Widths[C] - Characters(Row[C]) + 2, ' ');
    }
    Lines.push_back(Width ? CutTo(std::move(Line), *Width) : std::move(Line));
  }
  return Lines;
}

std::vector<std::string> TextLines(const TEntries& Entries) {
  std::vector<std::string> Lines;
  for (const TEntry& Entry : Entries) {
    if (!Lines.empty()) Lines.emplace_back();
    for (const auto& [Key, Value] : Entry) Lines.push_back(Key + "=" + OneLine(Value));
  }
  return Lines;
}

bool WriteOut(const std::vector<std::string>& Lines) {
  std::vector<std::u16string> Texts;
  for (const std::string& Line : Lines) Texts.push_back(platform::Utf16FromUtf8(Line));
  return Texts.empty() || platform::Console::WriteLines(Texts);
}

bool WriteOut(const std::string& Line) { return platform::Console::WriteLine(platform::Utf16FromUtf8(Line)); }

bool WriteError(const std::string& Line) {
  return platform::Console::WriteLine(platform::Utf16FromUtf8(Line), platform::Console::TStream::Error);
}

}  // namespace quorvel::app
