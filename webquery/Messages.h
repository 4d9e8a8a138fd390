// The messages of WebQuery's refusals and failures, in one place for
// translation; platform::messages::Format fills the %s marks in order.
#ifndef QUORVEL_WEBQUERY_MESSAGES_H_
#define QUORVEL_WEBQUERY_MESSAGES_H_

#include <string_view>

namespace quorvel::webquery::messages {

// %s: the command word.
inline constexpr std::u16string_view kNotOverHttp =
    u"„%s“ ist über WebQuery (HTTP) nicht möglich; dafür eine Verbindung über SSH nutzen. "
    u"Der Befehl wurde nicht gesendet.";
inline constexpr std::u16string_view kNoVirtualOverHttp =
    u"„use -virtual“ ist über WebQuery (HTTP) nicht möglich; dafür eine Verbindung über SSH nutzen. "
    u"Der Befehl wurde nicht gesendet.";
inline constexpr std::u16string_view kNoEventsOverHttp =
    u"Über WebQuery (HTTP) kommen keine Benachrichtigungen; dafür eine Verbindung über SSH nutzen.";
// %s: the command word as given (control characters replaced).
inline constexpr std::u16string_view kBadCommandWord =
    u"Der Befehlsname „%s“ enthält andere Zeichen als Kleinbuchstaben, Ziffern und „_“; "
    u"der Befehl wurde nicht gesendet.";
inline constexpr std::u16string_view kBadApiKey =
    u"Der API-Schlüssel enthält Steuerzeichen (etwa einen Zeilenumbruch); es wurde keine Verbindung aufgebaut.";
// %s: the command word, the milliseconds the request had.
inline constexpr std::u16string_view kReplyTimeout =
    u"Die Antwort auf „%s“ kam nicht innerhalb von %s ms (Zeitlimit, SetTimeout). Die Verbindung wurde getrennt.";
// %s: the command word, the milliseconds since the request went out, the
// request's time limit in ms, what the connection reported.
inline constexpr std::u16string_view kClosedByServer =
    u"Die Antwort auf „%s“ war unvollständig: die Verbindung endete nach %s ms (Zeitlimit %s ms). %s";
// %s: the command word, the longest line in bytes.
inline constexpr std::u16string_view kLineTooLong =
    u"Die Antwort auf „%s“ hat einen Kopf, eine Chunk-Angabe oder einen Nachspann von mehr als %s Bytes. "
    u"Die Verbindung wurde getrennt.";
// %s: the command word, the HTTP status.
inline constexpr std::u16string_view kNotAReply =
    u"Die Antwort auf „%s“ ist keine WebQuery-Antwort (HTTP-Status %s). "
    u"Vielleicht antwortet ein Proxy oder ein anderer Dienst an diesem Port.";

}  // namespace quorvel::webquery::messages

#endif  // QUORVEL_WEBQUERY_MESSAGES_H_
