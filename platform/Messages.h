// The texts of the platform stand-ins' errors, in one place for translation.
// Like the query client's own messages they address an end user in German;
// %s is replaced by a text, in the order given.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvel::platform::messages {

inline constexpr std::u16string_view kConnectFailed = u"Die Verbindung zu %s:%s konnte nicht hergestellt werden: %s";
inline constexpr std::u16string_view kHostNotFound = u"Der Rechnername %s konnte nicht aufgelöst werden: %s";
inline constexpr std::u16string_view kConnectTimeout = u"Zeitüberschreitung beim Verbindungsaufbau";
inline constexpr std::u16string_view kWriteFailed = u"Die Daten konnten nicht gesendet werden: %s";
inline constexpr std::u16string_view kNotConnected = u"Es besteht keine Verbindung.";
inline constexpr std::u16string_view kReadTimeout = u"Zeitüberschreitung beim Lesen.";
inline constexpr std::u16string_view kConnectionClosed = u"Die Verbindung wurde getrennt.";
inline constexpr std::u16string_view kReadFailed = u"Die Verbindung ist fehlgeschlagen: %s";
inline constexpr std::u16string_view kLogFileCreate = u"Die Protokolldatei %s konnte nicht angelegt werden: %s";
inline constexpr std::u16string_view kLogFileInUse = u"Die Protokolldatei %s wird bereits verwendet.";
inline constexpr std::u16string_view kLogFileWrite = u"Die Protokolldatei konnte nicht geschrieben werden: %s";
inline constexpr std::u16string_view kNoClipboard =
    u"Keine Zwischenablage verfügbar: %s\r\n"
    u"Installiere wl-clipboard (Wayland), xclip oder xsel (X11) und starte das Programm in einer grafischen Sitzung.";
inline constexpr std::u16string_view kClipboardFailed = u"Die Zwischenablage konnte nicht gesetzt werden: %s";
// The details of the two clipboard messages above.
inline constexpr std::u16string_view kNoDisplay = u"Es läuft keine grafische Sitzung (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt).";
inline constexpr std::u16string_view kNoClipboardHelper = u"Keines der Programme %s wurde gefunden.";
inline constexpr std::u16string_view kHelperNotFound = u"Das Programm %s wurde nicht gefunden.";
inline constexpr std::u16string_view kHelperFailed = u"%s endete mit dem Status %s.";
inline constexpr std::u16string_view kHelperNotStarted = u"%s konnte nicht gestartet werden: %s";
inline constexpr std::u16string_view kNotAnInteger = u"'%s' ist kein gültiger Integerwert";

// Puts the arguments in place of the %s marks, in order.
inline std::u16string Format(std::u16string_view Text, std::initializer_list<std::u16string_view> Args) {
  std::u16string Out;
  auto Arg = Args.begin();
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == u'%' && I + 1 < Text.size() && Text[I + 1] == u's' && Arg != Args.end()) {
      Out += *Arg++;
      ++I;
    } else {
      Out += Text[I];
    }
  }
  return Out;
}

}  // namespace quorvel::platform::messages
