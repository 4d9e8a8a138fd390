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
// %s: the command word, the HTTP status.
inline constexpr std::u16string_view kNotAReply =
    u"Die Antwort auf „%s“ ist keine WebQuery-Antwort (HTTP-Status %s). "
    u"Vielleicht antwortet ein Proxy oder ein anderer Dienst an diesem Port.";

}  // namespace quorvel::webquery::messages

#endif  // QUORVEL_WEBQUERY_MESSAGES_H_
