/*
 * Scans INI text line by line for one key, tracking whether each line lies inside the wanted
 * section, and returns the first match; the helpers trim blanks and compare names regardless of
 * ASCII case.
 */
#include "app/IniFile.h"

namespace quorvel::app {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kGeneral = "General";

std::string_view Trimmed(std::string_view Text) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t' || Text.back() == '\r')) Text.remove_suffix(1);
  return Text;
}

bool SameName(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
    if (Lower(A[I]) != Lower(B[I])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> IniValue(std::string_view Text, std::string_view Section, std::string_view Key) {
  if (Text.starts_with(kByteOrderMark)) Text.remove_prefix(kByteOrderMark.size());
  // Keys above any header belong to General, so the search starts inside the section when General
  // is asked for.
  bool InSection = SameName(Section, kGeneral);
  while (!Text.empty()) {
    std::size_t End = Text.find('\n');
    std::string_view Line = Trimmed(Text.substr(0, End));
    // The last line has no LF, so End is npos and the rest of Text is consumed, which ends the
    // loop.
    Text.remove_prefix(End == std::string_view::npos ? Text.size() : End + 1);
    if (Line.empty() || Line.front() == ';' || Line.front() == '#') continue;
    if (Line.front() == '[') {
      std::size_t Close = Line.find(']');
      // A header without ']' leaves every section until the next valid header.
      InSection = Close != std::string_view::npos && SameName(Trimmed(Line.substr(1, Close - 1)), Section);
      continue;
    }
    std::size_t Equals = Line.find('=');
    if (!InSection || Equals == std::string_view::npos || !SameName(Trimmed(Line.substr(0, Equals)), Key)) continue;
    std::string_view Value = Trimmed(Line.substr(Equals + 1));
    // For example, "a b" in quotes yields a b, while a lone quote character is kept as it is.
    if (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"') Value = Value.substr(1, Value.size() - 2);
    return std::string(Value);
  }
  return std::nullopt;
}

}  // namespace quorvel::app
