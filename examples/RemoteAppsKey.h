// The Remote Apps key of the examples, kept between runs in a file named on
// the command line. The TeamSpeak 5/6 client hands the key out when its user
// allows the app; sent again later, it spares the user the question. The key
// is a secret: it is never printed, and its file is readable by its owner only.
#ifndef QUORVEL_EXAMPLES_REMOTEAPPSKEY_H_
#define QUORVEL_EXAMPLES_REMOTEAPPSKEY_H_

#include <filesystem>
#include <fstream>
#include <string>

#include "query/Utf8.h"

namespace examples {

// The key kept in File; empty when there is none yet.
inline std::u16string ReadKey(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::string Key;
  std::getline(In, Key);
  return quorvel::FromUtf8(Key);
}

// Keeps Key in File when it is new: the client may hand out another key.
inline void KeepKey(const std::filesystem::path& File, const std::u16string& Key) {
  if (Key.empty() || Key == ReadKey(File)) return;
  // Emptied and made private before the key goes in.
  std::ofstream(File, std::ios::binary | std::ios::trunc).close();
  std::filesystem::permissions(File, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::ofstream(File, std::ios::binary | std::ios::trunc) << quorvel::ToUtf8(Key) << '\n';
}

}  // namespace examples

#endif  // QUORVEL_EXAMPLES_REMOTEAPPSKEY_H_
