// WebQuery, the query commands over HTTP, as pure functions of text: the
// command line an operation builds becomes a request (path and JSON body), and
// the JSON reply becomes the bytes the line protocol would have given for it
// (a data line of "|"-joined entries and an error line), so that everything
// reading replies works on it unchanged.
#ifndef QUORVEL_WEBQUERY_TRANSLATE_H_
#define QUORVEL_WEBQUERY_TRANSLATE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Export.h"

namespace quorvel::webquery {

// What a command line becomes over HTTP: POST <Path> with Body (empty when the
// line has no parameters). LogBody is Body with the values of secrets masked.
struct TRequest {
  std::string Path;
  std::string Body;
  std::string LogBody;
};

// Prefix is the path of the selected virtual server ("/3", "/byport/9987") or
// empty. One parameter set gives a JSON object of strings, several (joined by
// "|" on the line) an array of objects in their order; a switch "-name" becomes
// "-name": "". Values are unescaped: plain JSON strings.
TRequest Request(std::u16string_view Line, std::string_view Prefix);

// What HTTP does not serve, by its command line: the message of the refusal
// (from webquery/Messages.h), or nothing when the line can be sent. A command
// word of other characters than a-z, 0-9 and "_" is refused (it would change
// the path). "use" is served (it selects the path) unless it names something
// else than sid or port, or asks for -virtual. Exported for the quorvel tool,
// whose --dry-run refuses what a real run refuses.
QUORVEL_API std::optional<std::u16string> Refusal(std::u16string_view Line);

// False for a key that holds a control character (U+0000 to U+001F, U+007F to
// U+009F): in the header it would end the line and add headers of its own.
bool UsableApiKey(std::u16string_view Key);

// The path a "use sid=..." or "use port=..." line selects: "/<sid>" or
// "/byport/<port>". Nothing when Line is not such a line.
std::optional<std::string> SelectedPath(std::u16string_view Line);

// How deep a reply's JSON may nest; deeper is not a WebQuery reply.
inline constexpr std::size_t kDeepestNesting = 16;

// The reply bytes of the line protocol for a WebQuery reply: the rows of
// "body" as the entries of one data line (keys in order; a number as its
// decimal text, true and false as 1 and 0, null left out, values escaped), then
// "error id=<status.code> msg=<status.message>" with " extra_msg=..." when the
// reply has one. Nothing when Json is not such a reply (not JSON, nested deeper
// than kDeepestNesting, no status code).
std::optional<std::string> ReplyLines(std::string_view Json);

}  // namespace quorvel::webquery

#endif  // QUORVEL_WEBQUERY_TRANSLATE_H_
