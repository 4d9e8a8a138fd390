// The system clipboard, set as text.
//
// Windows takes the text through its clipboard API as Unicode text. macOS and
// the X11 and Wayland desktops take it through a helper program that is given
// the text as UTF-8 on its standard input and keeps serving the clipboard after
// this program has ended: pbcopy on macOS; wl-copy in a Wayland session, else
// xclip, else xsel.
#ifndef QUORVEL_PLATFORM_CLIPBOARD_H_
#define QUORVEL_PLATFORM_CLIPBOARD_H_

#include <string_view>

#include "platform/PlatformError.h"

namespace quorvel::platform::Clipboard {

// Replaces the clipboard's contents with Text (empty text gives an empty
// clipboard). Throws EClipboardError when there is no clipboard to set (no
// graphical session, no helper program installed; the message says what to
// install) or when setting it fails. A helper program gets an environment
// without the QUORVEL_ variables and none of our descriptors but its standard
// three; one that fails hands over to the next that the session offers, and one
// that has not taken the text and ended within TimeoutMs is stopped and reported.
inline constexpr int kHelperTimeoutMs = 10000;
void SetText(std::u16string_view Text, int TimeoutMs = kHelperTimeoutMs);

}  // namespace quorvel::platform::Clipboard

#endif  // QUORVEL_PLATFORM_CLIPBOARD_H_
