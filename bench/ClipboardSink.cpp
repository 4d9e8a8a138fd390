// A stand-in clipboard helper for the end-to-end benchmark: installed as "xclip"
// on the PATH of quorvel-nicks, it reads the copied text from its standard
// input, drops it and exits 0, as a real helper does once it has the text.
#include <unistd.h>

int main() {
  static char Buffer[256 * 1024];
  while (::read(0, Buffer, sizeof Buffer) > 0) {
  }
  return 0;
}
