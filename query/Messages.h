// The messages of the query client's exceptions, in one place for translation.
// Each message is its lines joined by CR LF with no line end after the last;
// the marks are filled in the order the exception classes give.
#pragma once

#include <string_view>

namespace quorvel::messages {

inline constexpr std::u16string_view kQueryFailed[] = {
    u"Die Abfrage konnte nicht ausgeführt werden.",
    u"Befehlsname: %s",
    u"Fehlertext: %s",
    u"Fehlercode: %d",
};

inline constexpr std::u16string_view kPermissionMissing[] = {
    u"Die Abfrage konnte nicht ausgeführt werden, da du nicht die nötigen Rechte besitzt.",
    u"Befehlsname: %s",
    u"Fehlertext: %s",
    u"Fehlercode: %d",
    u"Fehlendes Recht: %s",
};

inline constexpr std::u16string_view kTimeout[] = {
    u"Die Abfrage wurde nicht innerhalb von 5 Sekunden erfüllt.",
    u"Entweder hast du die Verbindung verloren, wurdest für Flooden gekickt oder der Server war zu langsam.",
    u"Tritt der Fehler beim Einloggen auf, warte einige Minuten und erhöhe die „Befehle bis Flood“.",
};

inline constexpr std::u16string_view kFtInitFailed[] = {
    u"Es konnte kein Dateiübertragungs-Schlüssel angefordert werden.",
    u"Status: %d",
    u"Fehlertext: %s",
    u"Dateigröße: %d Bytes",
};

// Misuse that the client refuses before anything is sent (%s marks).
inline constexpr std::u16string_view kLineBreakInCommand =
    u"Der Befehl enthält einen Zeilenumbruch und wurde nicht gesendet.";
inline constexpr std::u16string_view kBadKey = u"Der Schlüssel „%s“ ist ungültig; der Befehl wurde nicht gesendet.";
inline constexpr std::u16string_view kTooFewValues =
    u"Es wurden %s Schlüssel, aber nur %s Werte übergeben; der Befehl wurde nicht gesendet.";
inline constexpr std::u16string_view kTooFewFileItems =
    u"Es wurden %s Kanäle, aber nur %s Passwörter und %s Dateinamen übergeben; der Befehl wurde nicht gesendet.";

// CheckError without a reply to check.
inline constexpr std::u16string_view kNoReply = u"Es liegt keine Antwort vor, deren Fehlerzeile geprüft werden könnte.";

}  // namespace quorvel::messages
