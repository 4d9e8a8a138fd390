// The texts of the Remote Apps client's errors, in one place for translation.
// Like the query client's messages they address an end user in German; %s is
// replaced by a text, in the order given (platform::messages::Format).
#ifndef QUORVEL_REMOTEAPPS_MESSAGES_H_
#define QUORVEL_REMOTEAPPS_MESSAGES_H_

#include <string_view>

namespace quorvel::remoteapps::messages {

// %s: the byte offset where the parser stopped. The bytes themselves are not
// shown: they may be another user's private data.
inline constexpr std::u16string_view kNotJson =
    u"Eine Nachricht des TeamSpeak Clients ist kein gültiges JSON in UTF-8 (Fehler bei Byte %s).";
inline constexpr std::u16string_view kTooDeep =
    u"Eine Nachricht des TeamSpeak Clients ist tiefer verschachtelt als erlaubt.";
inline constexpr std::u16string_view kNotUtf8 = u"Eine Nachricht des TeamSpeak Clients ist kein gültiger UTF-8-Text.";
inline constexpr std::u16string_view kNoType =
    u"Eine Nachricht des TeamSpeak Clients ist kein JSON-Objekt mit einem Typ.";
// %s: the field's path, such as status.code.
inline constexpr std::u16string_view kBadField =
    u"Das Feld %s in einer Nachricht des TeamSpeak Clients hat nicht die erwartete Form.";
// %s: the status code, then the client's status text.
inline constexpr std::u16string_view kAuthRefused =
    u"Der TeamSpeak Client hat die Anmeldung abgelehnt (Status %s: %s). Die Freigabe wurde verweigert oder "
    u"widerrufen.";
inline constexpr std::u16string_view kClosedBeforeReply =
    u"Der TeamSpeak Client hat die Verbindung getrennt, ohne die Anmeldung zu beantworten: die Freigabe wurde "
    u"abgelehnt oder widerrufen, oder der Client wurde beendet.";
// %s: the seconds waited.
inline constexpr std::u16string_view kAuthTimeout =
    u"Der TeamSpeak Client hat die Anmeldung nicht innerhalb von %s Sekunden beantwortet: die Freigabe wurde nicht "
    u"erteilt.";
inline constexpr std::u16string_view kParseTimeout =
    u"Eine Nachricht des TeamSpeak Clients konnte nicht innerhalb der Wartezeit gelesen werden.";
// %s: the button's name, the status code, then the client's status text.
inline constexpr std::u16string_view kButtonRefused =
    u"Der TeamSpeak Client hat den Tastendruck „%s“ abgelehnt (Status %s: %s).";
// %s:%s the address; then the detail.
inline constexpr std::u16string_view kNoWebSocket =
    u"Auf %s:%s antwortet kein Remote-Apps-Server (WebSocket) des TeamSpeak Clients: %s";
inline constexpr std::u16string_view kNoUpgradeReply = u"keine Antwort innerhalb von %s Sekunden";
inline constexpr std::u16string_view kNotUpgraded = u"die Antwort ist kein WebSocket-Handshake";
inline constexpr std::u16string_view kUpgradeClosed = u"die Verbindung wurde ohne Antwort getrennt";
inline constexpr std::u16string_view kMessageTooLarge =
    u"Eine Nachricht des TeamSpeak Clients ist größer als 16 MiB; die Verbindung wurde abgebrochen.";
inline constexpr std::u16string_view kConnectionFailed = u"Die Verbindung zum TeamSpeak Client ist fehlgeschlagen: %s";
inline constexpr std::u16string_view kWriteTimeout =
    u"Die Nachricht an den TeamSpeak Client konnte nicht innerhalb von %s Sekunden gesendet werden.";
inline constexpr std::u16string_view kReadTimeout =
    u"Der TeamSpeak Client hat nicht innerhalb von %s Sekunden geantwortet.";

}  // namespace quorvel::remoteapps::messages

#endif  // QUORVEL_REMOTEAPPS_MESSAGES_H_
