#include "tests/NicksToolCases.h"

#include "tests/RemoteAppsSamples.h"

namespace quorvel::testing {

namespace {

ToolStep ClientList(std::string DataLine) { return {"clientlist", Reply({DataLine, "error id=0 msg=ok"})}; }

ToolStep Solo() { return ClientList("clid=1 cid=1 client_database_id=1 client_nickname=Solo client_type=0"); }

// The key, escaped, as the tool must send it.
const std::string kAuthLine = "auth apikey=V8KQ-2MZ1\\/abc";
const std::string kSettings = "[General]\r\napi_key=" + kApiKey + "\r\n";

const std::string kUsage =
    "Aufruf: quorvel-nicks [--help | --version]\n"
    "Kopiert die Spitznamen aller Clients, die dein TeamSpeak Client gerade sieht, in die Zwischenablage, einen pro "
    "Zeile.\n"
    "\n"
    "Voraussetzungen: ein laufender TeamSpeak 3 Client mit dem ClientQuery-Add-on (localhost, Port 25639) oder ein "
    "TeamSpeak 5 oder 6 Client mit eingeschalteten Remote Apps (127.0.0.1, Port 5899); unter Linux eine grafische "
    "Sitzung mit wl-clipboard, xclip oder xsel.\n"
    "\n"
    "Beim ersten Aufruf fragt der TeamSpeak 5/6 Client, ob er quorvel-nicks erlauben soll. Den Schlüssel, den er "
    "dann vergibt, speichert das Programm in quorvel/remote-apps-key im Konfigurationsordner des Benutzers.\n"
    "\n"
    "Umgebungsvariablen:\n"
    "  QUORVEL_APIKEY            der API-Schlüssel aus den Einstellungen des ClientQuery-Add-ons. Ohne ihn liest das "
    "Programm den Schlüssel aus clientquery.ini im Konfigurationsordner des TeamSpeak 3 Clients.\n"
    "  QUORVEL_TS3_CONFIG        der Konfigurationsordner des TeamSpeak 3 Clients, wenn er nicht am üblichen Ort liegt "
    "(etwa bei einer portablen Installation).\n"
    "  QUORVEL_REMOTE_APPS_PORT  der Port der Remote Apps des TeamSpeak 5/6 Clients, wenn er nicht 5899 ist.\n"
    "  QUORVEL_REMOTE_APPS_KEY   ein Remote-Apps-Schlüssel, der statt des gespeicherten gesendet wird; dann wird "
    "nichts gespeichert.\n"
    "  QUORVEL_REMOTE_APPS_WAIT  wie viele Sekunden höchstens auf die Erlaubnis im TeamSpeak 5/6 Client gewartet "
    "wird (Standard 60).\n"
    "\n"
    "Exit-Status: 0 die Spitznamen wurden kopiert; 1 ein Fehler, gemeldet auf der Standardausgabe; 2 ein unbekanntes "
    "Argument.\n";

std::string Refusal(const std::string& Command, const std::string& Text, const std::string& Code) {
  return "TTS3Error: Die Abfrage konnte nicht ausgeführt werden.\r\nBefehlsname: " + Command +
         "\r\nFehlertext: " + Text + "\r\nFehlercode: " + Code;
}

std::string NoKeyHint(const std::string& Files) {
  return "Hinweis: Kein API-Schlüssel gefunden (gesucht in QUORVEL_APIKEY und " + Files +
         "). Der Einstellungsdialog des ClientQuery-Add-ons im TeamSpeak 3 Client zeigt ihn; übergib ihn mit "
         "QUORVEL_APIKEY=<Schlüssel>.";
}

const std::string kNoClipboard = "EClipboardError: Keine Zwischenablage verfügbar: ";
const std::string kInstall =
    "\r\nInstalliere wl-clipboard (Wayland), xclip oder xsel (X11) und starte das Programm in einer grafischen "
    "Sitzung.\n";

}  // namespace

std::vector<ToolCase> NicksToolCases(const ToolPlatform& P) {
  const std::vector<ToolStep> NotAuthenticated = {
      {"clientlist", Reply({"error id=1796 msg=currently\\snot\\spossible"})}};
  std::vector<ToolCase> Cases = {
      // The nicknames unescaped, in the order of the reply, joined by CR LF.
      {.Name = "SeveralNicknames",
       .Script = {ClientList("clid=1 cid=1 client_database_id=1 client_nickname=Anna\\sLena client_type=0"
                             "|clid=2 cid=1 client_database_id=2 client_nickname=a\\pb client_type=0"
                             "|clid=3 cid=1 client_database_id=3 client_nickname=AC\\/DC client_type=0"
                             "|clid=4 cid=2 client_database_id=4 client_nickname=back\\\\slash client_type=0"
                             "|clid=5 cid=2 client_database_id=5 client_nickname=J\xC3\xBCrgen\\sM\xC3\xBCller "
                             "client_type=0"
                             "|clid=6 cid=2 client_database_id=6 client_nickname=\xF0\x9F\x98\x80\\sGrinser "
                             "client_type=0")},
       .Clipboard = "Anna Lena\r\na|b\r\nAC/DC\r\nback\\slash\r\nJ\xC3\xBCrgen M\xC3\xBCller\r\n"
                    "\xF0\x9F\x98\x80 Grinser"},
      {.Name = "OneNickname", .Script = {Solo()}, .Clipboard = "Solo"},
      // Control characters inside a nickname (the end of a bracketed paste, line
      // breaks, DEL, C1) become U+FFFD; the line breaks between nicknames stay.
      {.Name = "ControlCharactersInNicknames",
       .Script = {ClientList("clid=1 client_nickname=A\x1b[201~B|clid=2 client_nickname=C\\nD\\rE"
                             "|clid=3 client_nickname=F\x7f\xC2\x9BG")},
       .Clipboard = "A\xEF\xBF\xBD[201~B\r\nC\xEF\xBF\xBD"
                    "D\xEF\xBF\xBD"
                    "E\r\nF\xEF\xBF\xBD\xEF\xBF\xBDG"},
      {.Name = "NoNickname", .Script = {{"clientlist", kOk}}, .Clipboard = ""},
      // The client is connected to no server.
      {.Name = "ErrorReply",
       .Script = {{"clientlist", Reply({"error id=1794 msg=not\\sconnected"})}},
       .Status = 1,
       .Output = Refusal("clientlist", "not connected", "1794") + "\n"},
      // Nor does the server's text steer the terminal.
      {.Name = "ControlCharactersInErrorText",
       .Script = {{"clientlist", Reply({"error id=1794 msg=not\\sconnected\x1b]0;pwned\x07"})}},
       .Status = 1,
       .Output = Refusal("clientlist", "not connected\xEF\xBF\xBD]0;pwned\xEF\xBF\xBD", "1794") + "\n"},
      // Neither ClientQuery nor Remote Apps.
      {.Name = "NoListener",
       .Status = 1,
       .Output = "EConnectError: Kein TeamSpeak Client erreichbar: weder ClientQuery (TeamSpeak 3, Port 25639) noch "
                 "Remote Apps (TeamSpeak 5 und 6, Port $APPSPORT) nimmt Verbindungen an.\r\n"
                 "Die Verbindung zu localhost:25639 konnte nicht hergestellt werden: " +
                 P.Refused +
                 "\r\n"
                 "Die Verbindung zu 127.0.0.1:$APPSPORT konnte nicht hergestellt werden: " +
                 P.Refused + "\n"},
      // The read timeout is 5 seconds.
      // The empty lines after 2 s and 4 s of silence would release an error line
      // that a TeamSpeak 6 server held back.
      {.Name = "NoReply",
       .Script = {{"clientlist", "", Fault::NoReply}, {"", "", Fault::NoReply}, {"", "", Fault::NoReply}},
       .Status = 1,
       .Output = "TTimeoutError: Die Abfrage wurde nicht innerhalb von 5 Sekunden erfüllt.\r\nEntweder hast du die "
                 "Verbindung verloren, wurdest für Flooden gekickt oder der Server war zu langsam.\r\nTritt der Fehler "
                 "beim Einloggen auf, warte einige Minuten und erhöhe die „Befehle bis Flood“.\n"},

      // The API key.
      {.Name = "ApiKeyFromSettings",
       .Script = {{kAuthLine, kOk}, Solo()},
       .Settings = SettingsIn::UserFolder,
       .SettingsText = kSettings,
       .Clipboard = "Solo"},
      {.Name = "ApiKeyFromVariable",
       .Script = {{kAuthLine, kOk}, Solo()},
       .ApiKey = kApiKey,
       .OtherSettings = true,
       .Clipboard = "Solo"},
      {.Name = "ApiKeyFromNamedFolder",
       .Script = {{kAuthLine, kOk}, Solo()},
       .Settings = SettingsIn::NamedFolder,
       .SettingsText = kSettings,
       .OtherSettings = true,
       .Clipboard = "Solo"},
      {.Name = "EmptyApiKeyVariable",
       .Script = {{kAuthLine, kOk}, Solo()},
       .ApiKey = "",
       .Settings = SettingsIn::UserFolder,
       .SettingsText = kSettings,
       .Clipboard = "Solo"},
      // A client older than 3.1.3 knows no "auth".
      {.Name = "ClientWithoutAuth",
       .Script = {{kAuthLine, Reply({"error id=256 msg=command\\snot\\sfound"})}, Solo()},
       .Settings = SettingsIn::UserFolder,
       .SettingsText = kSettings,
       .Clipboard = "Solo"},
      // A key given on purpose that the client cannot take is reported.
      {.Name = "ClientWithoutAuthKeyFromVariable",
       .Script = {{kAuthLine, Reply({"error id=256 msg=command\\snot\\sfound"})}},
       .ApiKey = kApiKey,
       .Status = 1,
       .Output = Refusal("auth", "command not found", "256") + "\n"},
      {.Name = "WrongApiKeyInSettings",
       .Script = {{kAuthLine, Reply({"error id=1538 msg=invalid\\sparameter"})}},
       .Settings = SettingsIn::UserFolder,
       .SettingsText = kSettings,
       .Status = 1,
       .Output = Refusal("auth", "invalid parameter", "1538") + "\n"},
      {.Name = "WrongApiKeyInVariable",
       .Script = {{kAuthLine, Reply({"error id=1538 msg=invalid\\sparameter"})}},
       .ApiKey = kApiKey,
       .Status = 1,
       .Output = Refusal("auth", "invalid parameter", "1538") + "\n"},
      {.Name = "NoApiKey",
       .Script = NotAuthenticated,
       .Status = 1,
       .Output = Refusal("clientlist", "currently not possible", "1796") + "\r\n" + NoKeyHint(P.SettingsFiles) + "\n"},
      {.Name = "SettingsWithoutApiKey",
       .Script = NotAuthenticated,
       .Settings = SettingsIn::UserFolder,
       .SettingsText = "[General]\r\napi_key=\r\n[Plugin]\r\napi_key=" + kApiKey + "\r\n",
       .Status = 1,
       .Output = Refusal("clientlist", "currently not possible", "1796") + "\r\n" + NoKeyHint(P.SettingsFiles) + "\n"},
      // With a key, 1796 is reported as it is.
      {.Name = "NotAuthenticatedWithApiKey",
       .Script = {{kAuthLine, kOk}, NotAuthenticated[0]},
       .ApiKey = kApiKey,
       .Status = 1,
       .Output = Refusal("clientlist", "currently not possible", "1796") + "\n"},

      // Remote Apps of a TeamSpeak 5/6 client when no ClientQuery listens: the
      // first run announces the app without a key and keeps the one it gets.
      {.Name = "RemoteAppsFirstRun",
       .RemoteApps = {ReadMessage(), SendText(AuthReply(TwoTabs(kGrantedKey, "2")))},
       .SentKey = "",
       .KeptKey = kGrantedKey + "\n",
       .Clipboard = "Anna\r\nBen \xC3\x9C"},
      {.Name = "RemoteAppsStoredKey",
       .RemoteApps = {ReadMessage(), RequireKey(kGrantedKey), SendText(AuthReply(TwoTabs(kGrantedKey, "2")))},
       .StoredKey = kGrantedKey + "\n",
       .SentKey = kGrantedKey,
       .KeptKey = kGrantedKey + "\n",
       .Clipboard = "Anna\r\nBen \xC3\x9C"},
      // A new key replaces the kept one. The current tab id matches no tab:
      // every established tab, in order.
      {.Name = "RemoteAppsNewKey",
       .RemoteApps = {ReadMessage(), SendText(AuthReply(TwoTabs(kGrantedKey, "0")))},
       .StoredKey = kOtherKey,
       .SentKey = kOtherKey,
       .KeptKey = kGrantedKey + "\n",
       .Clipboard = "Anna\r\nBen \xC3\x9C\r\nCarla"},
      // A key given by the variable is not kept. The current tab is not
      // established: only the established one.
      {.Name = "RemoteAppsKeyFromVariable",
       .RemoteApps = {ReadMessage(), SendText(AuthReply(TwoTabs(kGrantedKey, "3", 1)))},
       .RemoteAppsKey = kOtherKey,
       .SentKey = kOtherKey,
       .Clipboard = "Anna\r\nBen \xC3\x9C"},
      // The user declines, or revoked the kept key: the key file goes.
      {.Name = "RemoteAppsDeclined",
       .RemoteApps = {ReadMessage(), RequireKey(kGrantedKey)},
       .StoredKey = kOtherKey + "\n",
       .SentKey = kOtherKey,
       .Status = 1,
       .Output = "ERemoteAppsRefused: Der TeamSpeak Client hat die Verbindung getrennt, ohne die Anmeldung zu "
                 "beantworten: die Freigabe wurde abgelehnt oder widerrufen, oder der Client wurde beendet.\n"},
      {.Name = "RemoteAppsSlowApproval",
       .RemoteApps = {ReadMessage(), Pause(1800), SendText(AuthReply(TwoTabs(kGrantedKey, "2")))},
       .SentKey = "",
       .KeptKey = kGrantedKey + "\n",
       .Errors = "TeamSpeak fragt nach deiner Erlaubnis für quorvel-nicks: Erlaube die App in der Benachrichtigung des "
                 "TeamSpeak Clients oder unter Einstellungen > Remote Apps. Gewartet wird höchstens 60 Sekunden.\n",
       .Clipboard = "Anna\r\nBen \xC3\x9C"},
      {.Name = "RemoteAppsNoApproval",
       .RemoteApps = {ReadMessage()},
       .RemoteAppsWait = "0.5",
       .SentKey = "",
       .Status = 1,
       .Output = "ERemoteAppsTimeout: Der TeamSpeak Client hat die Anmeldung nicht innerhalb von 0,5 Sekunden "
                 "beantwortet: die Freigabe wurde nicht erteilt.\n"},
      // No answer says nothing about the kept key: it stays. Nor is the user
      // told to allow the app: with a key the client asks no one.
      {.Name = "RemoteAppsNoAnswerKeepsTheKey",
       .RemoteApps = {ReadMessage()},
       .StoredKey = kGrantedKey + "\n",
       .RemoteAppsWait = "2",
       .SentKey = kGrantedKey,
       .KeptKey = kGrantedKey + "\n",
       .Status = 1,
       .Output = "ERemoteAppsTimeout: Der TeamSpeak Client hat die Anmeldung nicht innerhalb von 2 Sekunden "
                 "beantwortet: die Freigabe wurde nicht erteilt.\n"},
      // The wait is read by the one checked number parser: seconds that wrap
      // round when counted in milliseconds (to 0.384 s here) are refused, as
      // is a decimal comma; nothing is connected to.
      {.Name = "RemoteAppsWaitTooLarge",
       .RemoteAppsWait = "18446744073709552",
       .Status = 1,
       .Output = "EConvertError: QUORVEL_REMOTE_APPS_WAIT ist keine gültige Anzahl Sekunden (bis 86400, etwa 60 oder "
                 "2.5): „18446744073709552“\n"},
      {.Name = "RemoteAppsWaitWithComma",
       .RemoteAppsWait = "2,5",
       .Status = 1,
       .Output = "EConvertError: QUORVEL_REMOTE_APPS_WAIT ist keine gültige Anzahl Sekunden (bis 86400, etwa 60 oder "
                 "2.5): „2,5“\n"},
      // Fields the tool does not need, of unexpected kinds, do not stop it.
      {.Name = "RemoteAppsUnneededFieldsOfOtherKinds",
       .RemoteApps = {ReadMessage(),
                      SendText(AuthReply(R"({"apiKey":")" + kGrantedKey +
                                         R"(","currentConnectionId":2,"connections":[{"id":2,"status":4,)"
                                         R"("channelInfos":{"rootChannels":[{"id":1,"properties":{"name":5}}],)"
                                         R"("subChannels":[]},"clientInfos":[{"id":1,"channelId":1,)"
                                         R"("properties":{"nickname":"Anna","type":false}}]}]})"))},
       .SentKey = "",
       .KeptKey = kGrantedKey + "\n",
       .Clipboard = "Anna"},
      // Both listen: ClientQuery wins, Remote Apps is not asked.
      {.Name = "ClientQueryBeforeRemoteApps",
       .Script = {Solo()},
       .RemoteApps = {ReadMessage(), SendText(AuthReply(TwoTabs(kGrantedKey, "2")))},
       .Clipboard = "Solo"},

      // Arguments: nothing is sent, the clipboard stays as it was.
      {.Name = "Help",
       .Args = {"--help"},
       .Settings = SettingsIn::UserFolder,
       .SettingsText = kSettings,
       .Output = kUsage},
      {.Name = "Version", .Args = {"--version"}, .Output = std::string("quorvel-nicks ") + QUORVEL_VERSION + "\n"},
      {.Name = "UnknownArgument", .Args = {"--verbose"}, .Status = 2, .Errors = kUsage},
      {.Name = "ArgumentAfterHelp", .Args = {"--help", "now"}, .Status = 2, .Errors = kUsage},
  };

  if (P.Flatpak) {
    Cases.push_back({.Name = "ApiKeyFromFlatpakSettings",
                     .Script = {{kAuthLine, kOk}, Solo()},
                     .Settings = SettingsIn::FlatpakFolder,
                     .SettingsText = kSettings,
                     .Clipboard = "Solo"});
  }
  if (!P.Helper.empty()) {
    Cases.push_back({.Name = "NoGraphicalSession",
                     .Script = {Solo()},
                     .Graphics = Session::None,
                     .Status = 1,
                     .Output = kNoClipboard +
                               "Es läuft keine grafische Sitzung (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt)." +
                               kInstall});
    // The helper is there, but the session it is told about is not.
    Cases.push_back({.Name = "GraphicalSessionGone",
                     .Script = {Solo()},
                     .Graphics = Session::Gone,
                     .Status = 1,
                     .Output = "EClipboardError: Die Zwischenablage konnte nicht gesetzt werden: " + P.Helper +
                               " endete mit dem Status 1.\n"});
    Cases.push_back({.Name = "NoClipboardHelper",
                     .Script = {Solo()},
                     .Helpers = false,
                     .Status = 1,
                     .Output = kNoClipboard + P.NoHelper + kInstall});
  }
  return Cases;
}

}  // namespace quorvel::testing
