// The messages of the file transfers, in one place for translation; %s marks
// are filled in order by platform::messages::Format.
#ifndef QUORVEL_TRANSFER_MESSAGES_H_
#define QUORVEL_TRANSFER_MESSAGES_H_

#include <string_view>

namespace quorvel::messages {

// %s: the bytes that arrived, then the bytes the server announced.
inline constexpr std::u16string_view kTransferShort =
    u"Die Dateiübertragung ist unvollständig: der Server hat die Verbindung nach %s von %s Bytes beendet.";
// %s: the announced byte count the server went past.
inline constexpr std::u16string_view kTransferTooMany =
    u"Die Dateiübertragung ist fehlerhaft: der Server hat mehr als die angekündigten %s Bytes gesendet.";
// Takes no marks: it reports bytes that came back after an upload's last byte.
inline constexpr std::u16string_view kTransferAnswered =
    u"Die Dateiübertragung ist fehlerhaft: der Server hat nach dem letzten Byte des Hochladens Daten gesendet.";
// %s: the bytes done, then the total, at the moment of cancelling.
inline constexpr std::u16string_view kTransferCancelled =
    u"Die Dateiübertragung wurde nach %s von %s Bytes abgebrochen.";
// %s: the bytes done, the total, then the milliseconds that passed without progress.
inline constexpr std::u16string_view kTransferIdle =
    u"Zeitüberschreitung bei der Dateiübertragung: nach %s von %s Bytes ging %s ms lang nichts voran.";
// %s: what the failed connection attempt reported.
inline constexpr std::u16string_view kTransferConnectFailed =
    u"Der Dateiübertragungsdienst des Servers ist nicht erreichbar: %s";
// %s: the bytes done, the total, then what the broken connection reported.
inline constexpr std::u16string_view kTransferBroken =
    u"Die Verbindung zum Dateiübertragungsdienst ist nach %s von %s Bytes abgebrochen: %s";
inline constexpr std::u16string_view kTransferNoHost =
    u"Die Adresse des Dateiübertragungsdienstes ist unbekannt: der Server nennt keine und die Verbindung hat keinen "
    u"Host.";
// %s: the byte the server wants to continue at, then the file's size.
inline constexpr std::u16string_view kTransferBadPosition =
    u"Der Server will die Übertragung bei Byte %s fortsetzen, die Datei hat aber %s Bytes.";
inline constexpr std::u16string_view kTransferResumeOverwrite =
    u"Fortsetzen und Überschreiben schließen sich aus; der Befehl wurde nicht gesendet.";
// %s: the file that could not be read.
inline constexpr std::u16string_view kTransferSourceUnreadable = u"Die Datei %s konnte nicht gelesen werden.";
// %s: the bytes the source gave before it ended, then the announced size.
inline constexpr std::u16string_view kTransferSourceShort =
    u"Die Quelle der Übertragung endete nach %s der angekündigten %s Bytes.";
inline constexpr std::u16string_view kTransferTargetFailed = u"Die empfangenen Daten konnten nicht geschrieben werden.";
// %s: the refused size.
inline constexpr std::u16string_view kTransferNegativeSize =
    u"Die Größe %s ist ungültig; der Befehl wurde nicht gesendet.";

}  // namespace quorvel::messages

#endif  // QUORVEL_TRANSFER_MESSAGES_H_
