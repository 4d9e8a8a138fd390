// The texts of quorvel-nicks, in one place for translation. Like the library's
// messages they address an end user in German; %s is replaced by a text, in the
// order given (platform::messages::Format).
#pragma once

#include <string_view>

namespace quorvel::app::messages {

// Added to the report when the TeamSpeak 3 client wants the API key and none
// was found; the %s is the list of settings files looked in.
inline constexpr std::u16string_view kNoApiKey =
    u"Hinweis: Kein API-Schlüssel gefunden (gesucht in QUORVEL_APIKEY und %s). Der Einstellungsdialog des "
    u"ClientQuery-Add-ons im TeamSpeak 3 Client zeigt ihn; übergib ihn mit QUORVEL_APIKEY=<Schlüssel>.";
// The report when another account listens on the ClientQuery port; the %s is the port.
inline constexpr std::u16string_view kForeignListener =
    u"Der Port %s auf diesem Rechner gehört einem anderen Benutzerkonto, nicht deinem TeamSpeak 3 Client. "
    u"Weder der API-Schlüssel noch ein Befehl wurde gesendet.";
// Joins the files in the list above.
inline constexpr std::u16string_view kListSeparator = u", ";

// --help, line by line.
inline constexpr std::u16string_view kUsage[] = {
    u"Aufruf: quorvel-nicks [--help | --version]",
    u"Kopiert die Spitznamen aller Clients, die dein TeamSpeak 3 Client gerade sieht, in die Zwischenablage, "
    u"einen pro Zeile.",
    u"",
    u"Voraussetzungen: ein laufender TeamSpeak 3 Client mit dem ClientQuery-Add-on (localhost, Port 25639); unter "
    u"Linux eine grafische Sitzung mit wl-clipboard, xclip oder xsel.",
    u"",
    u"Umgebungsvariablen:",
    u"  QUORVEL_APIKEY      der API-Schlüssel aus den Einstellungen des ClientQuery-Add-ons. Ohne ihn liest das "
    u"Programm den Schlüssel aus clientquery.ini im Konfigurationsordner des TeamSpeak 3 Clients.",
    u"  QUORVEL_TS3_CONFIG  der Konfigurationsordner des TeamSpeak 3 Clients, wenn er nicht am üblichen Ort liegt "
    u"(etwa bei einer portablen Installation).",
    u"",
    u"Exit-Status: 0 die Spitznamen wurden kopiert; 1 ein Fehler, gemeldet auf der Standardausgabe; "
    u"2 ein unbekanntes Argument.",
};

}  // namespace quorvel::app::messages
