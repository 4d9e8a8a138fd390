// The texts of the platform stand-ins' errors, in one place for translation.
// Like the query client's own messages they address an end user in German;
// %s is replaced by a text, in the order given.
#ifndef QUORVEL_PLATFORM_MESSAGES_H_
#define QUORVEL_PLATFORM_MESSAGES_H_

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvel::platform::messages {

// The arguments are host, port and the system's reason, in that order, since Format fills each %s
// from the list in turn; with too few arguments the surplus %s marks stay in the text, and surplus
// arguments are dropped.
inline constexpr std::u16string_view kConnectFailed = u"Die Verbindung zu %s:%s konnte nicht hergestellt werden: %s";
// Host name first, then the resolver's reason.
inline constexpr std::u16string_view kHostNotFound = u"Der Rechnername %s konnte nicht aufgelöst werden: %s";
inline constexpr std::u16string_view kConnectTimeout = u"Zeitüberschreitung beim Verbindungsaufbau";
// %s: the milliseconds the connection had.
inline constexpr std::u16string_view kConnectTimeoutAfter = u"Zeitüberschreitung beim Verbindungsaufbau nach %s ms";
// Its one %s takes the reason; the in-memory stream passes kNotConnected here when it is written
// to after Close.
inline constexpr std::u16string_view kWriteFailed = u"Die Daten konnten nicht gesendet werden: %s";
inline constexpr std::u16string_view kWriteTimeout =
    u"Zeitüberschreitung beim Senden: die Gegenseite nimmt keine Daten mehr an.";
inline constexpr std::u16string_view kNotConnected = u"Es besteht keine Verbindung.";
inline constexpr std::u16string_view kReadTimeout = u"Zeitüberschreitung beim Lesen.";
// Has no %s, so the in-memory stream throws it as it stands, without Format.
inline constexpr std::u16string_view kConnectionClosed = u"Die Verbindung wurde getrennt.";
inline constexpr std::u16string_view kReadFailed = u"Die Verbindung ist fehlgeschlagen: %s";
// The steps of a connection over SSH; %s:%s is the server's host and port.
inline constexpr std::u16string_view kSshNotBuilt =
    u"Dieses Programm wurde ohne SSH erstellt; die Verbindung zu %s:%s über SSH ist nicht möglich.";
inline constexpr std::u16string_view kSshHandshakeFailed =
    u"Der Server %s:%s spricht kein SSH oder hat den SSH-Verbindungsaufbau abgebrochen: %s";
// Host, fingerprint, then the known-hosts file; kSshHostKeyChanged below takes the file before the
// fingerprint, so the two cannot share one argument list.
inline constexpr std::u16string_view kSshHostKeyUnknown =
    u"Der Server %s ist unbekannt: sein Host-Schlüssel mit dem Fingerabdruck %s steht nicht in %s. "
    u"Die Verbindung wurde abgebrochen.";
inline constexpr std::u16string_view kSshHostKeyChanged =
    u"Der Server %s bietet einen anderen Host-Schlüssel an als in %s hinterlegt (Fingerabdruck %s). "
    u"Das kann ein Angriff sein; die Verbindung wurde abgebrochen.";
// The fingerprint the server showed comes before the expected one.
inline constexpr std::u16string_view kSshFingerprintMismatch =
    u"Der Host-Schlüssel des Servers %s hat den Fingerabdruck %s, erwartet wurde %s. "
    u"Die Verbindung wurde abgebrochen.";
// Four arguments: the file, the server, the fingerprint and the reason.
inline constexpr std::u16string_view kSshKnownHostsFailed =
    u"Die Datei der bekannten Hosts %s konnte nicht gelesen oder geschrieben werden (Server %s, Fingerabdruck %s): %s";
inline constexpr std::u16string_view kSshKnownHostsUnusable =
    u"Die Datei der bekannten Hosts %s ist keine gewöhnliche Datei oder zu groß; die Verbindung zu %s wurde nicht "
    u"aufgebaut.";
// Login name first, then host and port; kSshAuthError takes the same three and adds the reason as
// a fourth.
inline constexpr std::u16string_view kSshAuthFailed =
    u"Die Anmeldung als %s bei %s:%s über SSH wurde abgelehnt: Loginname oder Passwort ist falsch.";
inline constexpr std::u16string_view kSshAuthError = u"Die Anmeldung als %s bei %s:%s über SSH ist fehlgeschlagen: %s";
inline constexpr std::u16string_view kSshNoQuery = u"Der Server %s:%s bietet über SSH keine Query-Sitzung an: %s";
// HTTPS for WebQuery; %s:%s is the server's host and port.
inline constexpr std::u16string_view kHttpsNotBuilt =
    u"Dieses Programm wurde ohne HTTPS erstellt; die Verbindung zu %s:%s über HTTPS ist nicht möglich "
    u"(HTTP oder SSH gehen).";
inline constexpr std::u16string_view kTlsFailed = u"Der TLS-Verbindungsaufbau mit %s:%s ist fehlgeschlagen: %s";
// The last %s is the certificate's SHA-256 fingerprint.
inline constexpr std::u16string_view kCertificateRefused =
    u"Das Zertifikat von %s:%s wurde nicht anerkannt (%s); es wurde nichts gesendet. Sein SHA-256-Fingerabdruck "
    u"ist %s. Wer ihn auf dem Server mit „openssl x509 -noout -fingerprint -sha256 -in <Zertifikat>“ bestätigt "
    u"hat, kann ihn als Fingerprint festlegen, oder die ausstellende Stelle als CaFile angeben.";
// Host and port, then the certificate's fingerprint and after it the pinned one, in the same order
// as kSshFingerprintMismatch.
inline constexpr std::u16string_view kCertificatePinMismatch =
    u"Das Zertifikat von %s:%s hat den SHA-256-Fingerabdruck %s, festgelegt ist %s; es wurde nichts gesendet. "
    u"Den Fingerabdruck zeigt auf dem Server „openssl x509 -noout -fingerprint -sha256 -in <Zertifikat>“.";
// Takes only the pin text as it was configured, set inside the German quotation marks.
inline constexpr std::u16string_view kBadCertificatePin =
    u"Der Fingerabdruck „%s“ ist weder SHA-256 als Hex-Text noch „SHA256:“ mit Base64.";
inline constexpr std::u16string_view kCaFileUnusable = u"Die Zertifikatsdatei %s konnte nicht gelesen werden: %s";
inline constexpr std::u16string_view kNotHttp = u"Die Antwort von %s:%s ist kein HTTP: %s";
// Path, then the reason: TLogFile uses it when open, fchmod or ftruncate fails and on Windows when
// the file cannot be emptied, saving the reason before it closes the handle so the close cannot
// change the error.
inline constexpr std::u16string_view kLogFileCreate = u"Die Protokolldatei %s konnte nicht angelegt werden: %s";
// Thrown for a Windows sharing violation and for a failed non-blocking flock, so a second log at
// the same path is reported alike on both platforms.
inline constexpr std::u16string_view kLogFileInUse = u"Die Protokolldatei %s wird bereits verwendet.";
// On POSIX it is raised only when O_NOFOLLOW makes open fail with ELOOP; on Windows also for a
// reparse point or a handle that is not a disk file.
inline constexpr std::u16string_view kLogFileLink =
    u"Die Protokolldatei %s ist ein symbolischer Verweis oder keine gewöhnliche Datei; sie wird nicht verwendet.";
// POSIX only: fstat failed, the path is not a regular file, or its owner is not the effective
// user.
inline constexpr std::u16string_view kLogFileNotOwn =
    u"Die Protokolldatei %s ist keine gewöhnliche Datei des angemeldeten Benutzers; sie wird nicht verwendet.";
// Carries no path, only the reason, since TLogFile keeps just the handle or descriptor after
// opening.
inline constexpr std::u16string_view kLogFileWrite = u"Die Protokolldatei konnte nicht geschrieben werden: %s";
// The detail %s is followed by a CR LF line break and a fixed install hint, so callers pass only
// the detail.
inline constexpr std::u16string_view kNoClipboard =
    u"Keine Zwischenablage verfügbar: %s\r\n"
    u"Installiere wl-clipboard (Wayland), xclip oder xsel (X11) und starte das Programm in einer grafischen Sitzung.";
inline constexpr std::u16string_view kClipboardFailed = u"Die Zwischenablage konnte nicht gesetzt werden: %s";
// The details of the two clipboard messages above.
inline constexpr std::u16string_view kNoDisplay =
    u"Es läuft keine grafische Sitzung (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt).";
inline constexpr std::u16string_view kNoClipboardHelper = u"Keines der Programme %s wurde gefunden.";
inline constexpr std::u16string_view kHelperNotFound = u"Das Programm %s wurde nicht gefunden.";
inline constexpr std::u16string_view kHelperFailed = u"%s endete mit dem Status %s.";
// The program's name, then the seconds it was given, as text.
inline constexpr std::u16string_view kHelperTimeout =
    u"%s hat den Text nicht innerhalb von %s Sekunden übernommen und wurde beendet.";
inline constexpr std::u16string_view kHelperNotStarted = u"%s konnte nicht gestartet werden: %s";
inline constexpr std::u16string_view kFileCreateFailed = u"Die Datei %s konnte nicht angelegt werden: %s";
inline constexpr std::u16string_view kFileWriteFailed = u"Die Datei %s konnte nicht geschrieben werden: %s";
// The new file first, then the file it was to replace, then the reason.
inline constexpr std::u16string_view kFileReplaceFailed = u"Die Datei %s konnte nicht an die Stelle von %s treten: %s";
inline constexpr std::u16string_view kFileExists =
    u"Die Datei %s gibt es schon; sie wird ohne „Überschreiben“ nicht ersetzt.";
inline constexpr std::u16string_view kFileIsLink =
    u"%s ist ein symbolischer Verweis; ersetzt wird er nur mit „Überschreiben“, und dann der Verweis selbst, nie "
    u"sein Ziel.";
inline constexpr std::u16string_view kFileNotRegular =
    u"%s ist keine gewöhnliche Datei (ein Ordner, ein Gerät oder eine FIFO); sie wird nicht ersetzt.";
inline constexpr std::u16string_view kFileChanged =
    u"Die Datei %s wurde während des Schreibens von außen ersetzt oder entfernt.";
// The partial file of a download that is continued; %s: the file.
inline constexpr std::u16string_view kPartIsLink =
    u"Die Teildatei %s ist ein symbolischer Verweis; sie wird nicht fortgesetzt.";
inline constexpr std::u16string_view kPartNotRegular =
    u"Die Teildatei %s ist keine gewöhnliche Datei; sie wird nicht fortgesetzt.";
inline constexpr std::u16string_view kPartNotOwn =
    u"Die Teildatei %s gehört einem anderen Benutzerkonto; sie wird nicht fortgesetzt.";
inline constexpr std::u16string_view kPartLinked =
    u"Die Teildatei %s hat weitere harte Verweise; sie wird nicht fortgesetzt.";
inline constexpr std::u16string_view kPartInUse = u"Die Teildatei %s wird schon von einem anderen Download verwendet.";
// %s: a folder the tool wants to keep its private files in.
inline constexpr std::u16string_view kFolderNotOwn =
    u"Der Ordner %s gehört einem anderen Benutzerkonto; dort wird nichts gespeichert.";
// %s: the port.
inline constexpr std::u16string_view kForeignListener =
    u"Der Port %s auf diesem Rechner gehört einem anderen Benutzerkonto, nicht deinem TeamSpeak Client. "
    u"Weder ein Schlüssel noch ein Befehl wurde gesendet.";
// The value sits inside ASCII single quotes, unlike the German quotation marks of the messages
// above.
inline constexpr std::u16string_view kNotAnInteger = u"'%s' ist kein gültiger Integerwert";

// Puts the arguments in place of the %s marks, in order.
inline std::u16string Format(std::u16string_view Text, std::initializer_list<std::u16string_view> Args) {
  // The text is walked once and copied character by character; only the template is scanned, so a
  // %s inside an argument, such as a path, is copied as it stands and never filled.
  std::u16string Out;
  auto Arg = Args.begin();
  for (std::size_t I = 0; I < Text.size(); ++I) {
    // A %s is filled only while arguments remain: Format(u"%s:%s", {u"host"}) gives u"host:%s"; a
    // lone % or one at the very end is copied, and extra arguments are ignored.
    if (Text[I] == u'%' && I + 1 < Text.size() && Text[I + 1] == u's' && Arg != Args.end()) {
      Out += *Arg++;
      // Skips the s of the mark, which the loop's own increment would otherwise copy.
      ++I;
    } else {
      Out += Text[I];
    }
  }
  return Out;
}

}  // namespace quorvel::platform::messages

#endif  // QUORVEL_PLATFORM_MESSAGES_H_
