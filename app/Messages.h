// The texts of quorvel-nicks, in one place for translation. Like the library's
// messages they address an end user in German; %s is replaced by a text, in the
// order given (platform::messages::Format).
#ifndef QUORVEL_APP_MESSAGES_H_
#define QUORVEL_APP_MESSAGES_H_

#include <string_view>

namespace quorvel::app::messages {

// Added to the report when the TeamSpeak 3 client wants the API key and none
// was found; the %s is the list of settings files looked in.
inline constexpr std::u16string_view kNoApiKey =
    u"Hinweis: Kein API-Schlüssel gefunden (gesucht in QUORVEL_APIKEY und %s). Der Einstellungsdialog des "
    u"ClientQuery-Add-ons im TeamSpeak 3 Client zeigt ihn; übergib ihn mit QUORVEL_APIKEY=<Schlüssel>.";
// Joins the files in the list above.
inline constexpr std::u16string_view kListSeparator = u", ";

// Standard error, once, when the TeamSpeak 5/6 client has not answered the
// app's announcement after a moment: it waits for its user's permission. %s is
// the longest wait in seconds.
// What the TeamSpeak 5/6 client's approval prompt shows about the tool.
inline constexpr std::u16string_view kAppDescription =
    u"Kopiert die Spitznamen der Clients, die dein TeamSpeak Client sieht, in die Zwischenablage.";
inline constexpr std::u16string_view kApprovalPending =
    u"TeamSpeak fragt nach deiner Erlaubnis für quorvel-nicks: Erlaube die App in der Benachrichtigung des "
    u"TeamSpeak Clients oder unter Einstellungen > Remote Apps. Gewartet wird höchstens %s Sekunden.";
// Neither interface takes a connection; %s: the ClientQuery port, the Remote
// Apps port, then the two failures.
inline constexpr std::u16string_view kNoClient =
    u"Kein TeamSpeak Client erreichbar: weder ClientQuery (TeamSpeak 3, Port %s) noch Remote Apps "
    u"(TeamSpeak 5 und 6, Port %s) nimmt Verbindungen an.\r\n%s\r\n%s";
// A variable's value that is not what it must be; %s: the value.
inline constexpr std::u16string_view kBadPort =
    u"QUORVEL_REMOTE_APPS_PORT ist keine gültige Portnummer (1 bis 65535): „%s“";
inline constexpr std::u16string_view kBadWait =
    u"QUORVEL_REMOTE_APPS_WAIT ist keine gültige Anzahl Sekunden (bis 86400, etwa 60 oder 2.5): „%s“";
// Standard error, when the Remote Apps key file cannot be written or deleted;
// the nicknames are copied all the same. %s: the file, the reason.
inline constexpr std::u16string_view kKeyNotStored =
    u"Warnung: Der Remote-Apps-Schlüssel konnte nicht in %s gespeichert werden: %s";
// Standard error, when the key file is a link, another account's file or no
// regular file; %s: the file.
inline constexpr std::u16string_view kKeyFileRefused =
    u"Warnung: Die Schlüsseldatei %s ist ein symbolischer Verweis, keine gewöhnliche Datei oder gehört einem anderen "
    u"Benutzerkonto; sie wird nicht gelesen, und der TeamSpeak Client fragt erneut nach der Erlaubnis.";
inline constexpr std::u16string_view kKeyNotRemoved =
    u"Warnung: Der abgelehnte Remote-Apps-Schlüssel in %s konnte nicht gelöscht werden: %s";

// --help, line by line.
inline constexpr std::u16string_view kUsage[] = {
    u"Aufruf: quorvel-nicks [--help | --version]",
    u"Kopiert die Spitznamen aller Clients, die dein TeamSpeak Client gerade sieht, in die Zwischenablage, "
    u"einen pro Zeile.",
    u"",
    u"Voraussetzungen: ein laufender TeamSpeak 3 Client mit dem ClientQuery-Add-on (localhost, Port 25639) oder ein "
    u"TeamSpeak 5 oder 6 Client mit eingeschalteten Remote Apps (127.0.0.1, Port 5899); unter Linux eine grafische "
    u"Sitzung mit wl-clipboard, xclip oder xsel.",
    u"",
    u"Beim ersten Aufruf fragt der TeamSpeak 5/6 Client, ob er quorvel-nicks erlauben soll. Den Schlüssel, den er "
    u"dann vergibt, speichert das Programm in quorvel/remote-apps-key im Konfigurationsordner des Benutzers.",
    u"",
    u"Umgebungsvariablen:",
    u"  QUORVEL_APIKEY            der API-Schlüssel aus den Einstellungen des ClientQuery-Add-ons. Ohne ihn liest das "
    u"Programm den Schlüssel aus clientquery.ini im Konfigurationsordner des TeamSpeak 3 Clients.",
    u"  QUORVEL_TS3_CONFIG        der Konfigurationsordner des TeamSpeak 3 Clients, wenn er nicht am üblichen Ort "
    u"liegt "
    u"(etwa bei einer portablen Installation).",
    u"  QUORVEL_REMOTE_APPS_PORT  der Port der Remote Apps des TeamSpeak 5/6 Clients, wenn er nicht 5899 ist.",
    u"  QUORVEL_REMOTE_APPS_KEY   ein Remote-Apps-Schlüssel, der statt des gespeicherten gesendet wird; dann wird "
    u"nichts gespeichert.",
    u"  QUORVEL_REMOTE_APPS_WAIT  wie viele Sekunden höchstens auf die Erlaubnis im TeamSpeak 5/6 Client gewartet "
    u"wird (Standard 60).",
    u"",
    u"Exit-Status: 0 die Spitznamen wurden kopiert; 1 ein Fehler, gemeldet auf der Standardausgabe; "
    u"2 ein unbekanntes Argument.",
};

}  // namespace quorvel::app::messages

#endif  // QUORVEL_APP_MESSAGES_H_
