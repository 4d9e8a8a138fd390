// The command-line checks that every example shares: a number counts only when
// the whole argument is a decimal number within its bounds, and anything else
// ends the program with its usage line and the exit status 2.
#ifndef QUORVEL_EXAMPLES_ARGUMENTS_H_
#define QUORVEL_EXAMPLES_ARGUMENTS_H_

#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string_view>

namespace examples {

// The exit status of a program started with wrong arguments.
inline constexpr int kUsageStatus = 2;

// A whole decimal number from Low to High, or nothing.
inline std::optional<std::int64_t> Number(std::string_view Text, std::int64_t Low, std::int64_t High) {
  std::int64_t Value = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Error != std::errc() || End != Text.data() + Text.size() || Value < Low || Value > High) return std::nullopt;
  return Value;
}

// A TCP port: 1 to 65535.
inline std::optional<std::uint16_t> Port(std::string_view Text) {
  const std::optional<std::int64_t> Value = Number(Text, 1, 65535);
  if (!Value) return std::nullopt;
  return static_cast<std::uint16_t>(*Value);
}

// Prints "usage: <Environment> <Program> <Arguments>" on standard error (no
// Environment: none needed); gives
// kUsageStatus, for main to return.
inline int Usage(std::string_view Environment, std::string_view Program, std::string_view Arguments) {
  std::cerr << "usage: ";
  if (!Environment.empty()) std::cerr << Environment << ' ';
  std::cerr << Program << ' ' << Arguments << '\n';
  return kUsageStatus;
}

}  // namespace examples

#endif  // QUORVEL_EXAMPLES_ARGUMENTS_H_
