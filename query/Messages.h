// The messages of the query client's exceptions, in one place for translation.
// A message of several lines joins them with CR LF, with no line end after the
// last; platform::messages::Format fills the %s marks in the order given.
#ifndef QUORVEL_QUERY_MESSAGES_H_
#define QUORVEL_QUERY_MESSAGES_H_

#include <string_view>

namespace quorvel::messages {

inline constexpr std::u16string_view kQueryFailed =
    u"Die Abfrage konnte nicht ausgeführt werden.\r\n"
    u"Befehlsname: %s\r\n"
    u"Fehlertext: %s\r\n"
    u"Fehlercode: %s";

inline constexpr std::u16string_view kPermissionMissing =
    u"Die Abfrage konnte nicht ausgeführt werden, da du nicht die nötigen Rechte besitzt.\r\n"
    u"Befehlsname: %s\r\n"
    u"Fehlertext: %s\r\n"
    u"Fehlercode: %s\r\n"
    u"Fehlendes Recht: %s";

inline constexpr std::u16string_view kTimeout =
    u"Die Abfrage wurde nicht innerhalb von 5 Sekunden erfüllt.\r\n"
    u"Entweder hast du die Verbindung verloren, wurdest für Flooden gekickt oder der Server war zu langsam.\r\n"
    u"Tritt der Fehler beim Einloggen auf, warte einige Minuten und erhöhe die „Befehle bis Flood“.";

inline constexpr std::u16string_view kFtInitFailed =
    u"Es konnte kein Dateiübertragungs-Schlüssel angefordert werden.\r\n"
    u"Status: %s\r\n"
    u"Fehlertext: %s\r\n"
    u"Dateigröße: %s Bytes";

// Misuse that the client refuses before anything is sent.
// TEventDispatcher::Run called from one of its own callbacks.
inline constexpr std::u16string_view kRunInsideCallback =
    u"TEventDispatcher::Run läuft bereits; ein Callback darf Run nicht erneut aufrufen.";
inline constexpr std::u16string_view kLineBreakInCommand =
    u"Der Befehl enthält einen Zeilenumbruch und wurde nicht gesendet.";
inline constexpr std::u16string_view kBadKey = u"Der Schlüssel „%s“ ist ungültig; der Befehl wurde nicht gesendet.";
inline constexpr std::u16string_view kTooFewValues =
    u"Es wurden %s Schlüssel, aber nur %s Werte übergeben; der Befehl wurde nicht gesendet.";
inline constexpr std::u16string_view kTooFewFileItems =
    u"Es wurden %s Kanäle, aber nur %s Passwörter und %s Dateinamen übergeben; der Befehl wurde nicht gesendet.";

// Limits on what a peer may send; the first %s is the command word.
inline constexpr std::u16string_view kReplyTooLarge =
    u"Die Antwort auf „%s“ ist größer als die Grenze von %s Bytes (FMaxReplyBytes). "
    u"Die Verbindung wurde getrennt.";
inline constexpr std::u16string_view kReplyTooSlow =
    u"Die Antwort auf „%s“ war nicht innerhalb der Frist von %s ms (FReplyDeadline) vollständig. "
    u"Die Verbindung wurde getrennt.";
// A command after the connection was lost or closed; %s is the command word.
inline constexpr std::u16string_view kConnectionGone =
    u"„%s“ wurde nicht gesendet: die Verbindung ist bereits getrennt. Reconnect baut sie neu auf.";
// Replaying the session on a new connection, with the step's command word.
inline constexpr std::u16string_view kReplayClosed =
    u"Der Server hat die neue Verbindung getrennt, während die Sitzung wiederhergestellt wurde "
    u"(bei „%s“, nach %s ms).";
// %s: the command word, the read timeout in ms.
inline constexpr std::u16string_view kReplayTimeout =
    u"Beim Wiederherstellen der Sitzung kam die Antwort auf „%s“ nicht innerhalb von %s ms (Zeitlimit, "
    u"SetTimeout). Die Verbindung wurde getrennt.";
// An error line without a readable id; the %s after the command word is the line.
inline constexpr std::u16string_view kUnreadableErrorLine =
    u"Die Fehlerzeile der Antwort auf „%s“ konnte nicht gelesen werden: %s";

// What an error id means, where the server's own text says little; it follows
// the message above as one more line.
inline constexpr std::u16string_view kErrorMeaning = u"\r\nBedeutung: %s";
struct TErrorIdText {
  long long Id;
  std::u16string_view Text;
};
inline constexpr TErrorIdText kErrorIdTexts[] = {
    {2816, u"Die Höchstzahl virtueller Server ist erreicht (ohne Lizenz: einer)."},
    {5120, u"Der Befehl liegt außerhalb des Bereichs des API-Schlüssels oder ist Gästen nicht erlaubt."},
    {5122, u"Der API-Schlüssel ist ungültig oder abgelaufen."},
    {5124, u"Es wurde kein API-Schlüssel mitgesendet."},
};
// The error line's extra_msg, when it has one, as one more line.
inline constexpr std::u16string_view kErrorExtra = u"\r\nZusatz: %s";

// A create confirmed without the row that holds the new id; %s is the command word.
inline constexpr std::u16string_view kCreatedWithoutId =
    u"Der Server hat „%s“ bestätigt, aber keine Kennung des neuen Eintrags gesendet. "
    u"Die Verbindung wurde getrennt; ob der Eintrag angelegt wurde, zeigt die passende Liste.";

// CheckError without a reply to check.
inline constexpr std::u16string_view kNoReply = u"Es liegt keine Antwort vor, deren Fehlerzeile geprüft werden könnte.";

}  // namespace quorvel::messages

#endif  // QUORVEL_QUERY_MESSAGES_H_
