// Reading one value out of the text of an INI file, as the TeamSpeak 3 client
// writes its settings (clientquery.ini).
#ifndef QUORVEL_APP_INIFILE_H_
#define QUORVEL_APP_INIFILE_H_

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::app {

// The value of Key in the section named Section of the INI text Text (UTF-8
// bytes), blanks around it removed; none when the section or the key is not
// there. Lines end in LF or CR LF; a UTF-8 byte order mark at the start is
// skipped; blank lines and lines starting with ";" or "#" are comments. Section
// and key names are compared without regard to ASCII case. Keys above the first
// section header count as keys of "General", as the client's own settings
// reader takes them. A value in double quotes is taken without them. When a key
// appears twice in its section, the first one counts.
std::optional<std::string> IniValue(std::string_view Text, std::string_view Section, std::string_view Key);

}  // namespace quorvel::app

#endif  // QUORVEL_APP_INIFILE_H_
