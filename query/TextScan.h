// Scans over UTF-16 text and byte text that look at several characters per
// step: SSE2 where the target has it (every x86-64 target does), a portable
// eight-byte word otherwise, and the C library's memchr for line ends in bytes.
// The codec's hot loops (finding blanks, bars, backslashes and line ends,
// widening plain bytes) are built on these.
#ifndef QUORVEL_QUERY_TEXTSCAN_H_
#define QUORVEL_QUERY_TEXTSCAN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#define QUORVEL_SSE2 1
#endif

namespace quorvel::scan {

#ifdef QUORVEL_SSE2
// Bit i (two bits per character) is set where character i of the eight at P equals C.
inline unsigned MatchMask(const char16_t* P, __m128i C) {
  __m128i Chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(Chars, C)));
}

inline std::size_t FirstOf(unsigned Mask) { return static_cast<std::size_t>(__builtin_ctz(Mask)) / 2; }
#else
constexpr std::uint64_t kLow16 = 0x0001000100010001u;
constexpr std::uint64_t kHigh16 = 0x8000800080008000u;

// Nonzero when one of the four characters of Word is zero.
inline std::uint64_t HasZero16(std::uint64_t Word) { return (Word - kLow16) & ~Word & kHigh16; }
#endif

// The index of the first C in Text[From, Size), or Size.
inline std::size_t Find(const char16_t* Text, std::size_t From, std::size_t Size, char16_t C) {
  std::size_t I = From;
#ifdef QUORVEL_SSE2
  const __m128i Wanted = _mm_set1_epi16(static_cast<short>(C));
  for (; I + 8 <= Size; I += 8) {
    if (unsigned Mask = MatchMask(Text + I, Wanted)) return I + FirstOf(Mask);
  }
#else
  const std::uint64_t Wanted = kLow16 * C;
  for (std::uint64_t Word; I + 4 <= Size; I += 4) {
    std::memcpy(&Word, Text + I, 8);
    if (HasZero16(Word ^ Wanted)) break;
  }
#endif
  for (; I < Size; ++I) {
    if (Text[I] == C) return I;
  }
  return Size;
}

// How many times C occurs in Text[0, Size).
inline std::size_t Count(const char16_t* Text, std::size_t Size, char16_t C) {
  std::size_t Found = 0, I = 0;
#ifdef QUORVEL_SSE2
  const __m128i Wanted = _mm_set1_epi16(static_cast<short>(C));
  for (; I + 8 <= Size; I += 8) Found += static_cast<std::size_t>(__builtin_popcount(MatchMask(Text + I, Wanted))) / 2;
#endif
  for (; I < Size; ++I) Found += Text[I] == C;
  return Found;
}

// The index of the first A or B in Text[From, Size), or Size.
inline std::size_t FindEither(const char16_t* Text, std::size_t From, std::size_t Size, char16_t A, char16_t B) {
  std::size_t I = From;
#ifdef QUORVEL_SSE2
  const __m128i WantedA = _mm_set1_epi16(static_cast<short>(A));
  const __m128i WantedB = _mm_set1_epi16(static_cast<short>(B));
  for (; I + 8 <= Size; I += 8) {
    if (unsigned Mask = MatchMask(Text + I, WantedA) | MatchMask(Text + I, WantedB)) return I + FirstOf(Mask);
  }
#else
  const std::uint64_t WantedA = kLow16 * A, WantedB = kLow16 * B;
  for (std::uint64_t Word; I + 4 <= Size; I += 4) {
    std::memcpy(&Word, Text + I, 8);
    if (HasZero16(Word ^ WantedA) | HasZero16(Word ^ WantedB)) break;
  }
#endif
  for (; I < Size; ++I) {
    if (Text[I] == A || Text[I] == B) return I;
  }
  return Size;
}

// The index of the first byte A or B in Text[From, Size), or Size. The C
// library's memchr is the fastest scan for one byte; each pair of scans looks
// through a window that doubles, so a find costs about its distance from From
// however far away the other byte is.
inline std::size_t FindEither(const char* Text, std::size_t From, std::size_t Size, char A, char B) {
  for (std::size_t Window = 256; From < Size; From += Window, Window *= 2) {
    const std::size_t Length = Size - From < Window ? Size - From : Window;
    const char* Start = Text + From;
    const void* FoundA = std::memchr(Start, A, Length);
    const std::size_t Before = FoundA ? static_cast<std::size_t>(static_cast<const char*>(FoundA) - Start) : Length;
    if (const void* FoundB = std::memchr(Start, B, Before))
      return From + static_cast<std::size_t>(static_cast<const char*>(FoundB) - Start);
    if (FoundA) return From + Before;
  }
  return Size;
}

// The first Start in [From, Last] where Text[Start] == First and
// Text[Start + Gap] == Second, or npos-like Last + 1 when there is none. Text
// must hold at least Last + Gap + 1 characters. Several places are tried per step,
// so a key is looked for at many item starts at once.
inline std::size_t FindPair(const char16_t* Text, std::size_t From, std::size_t Last, char16_t First, std::size_t Gap,
                            char16_t Second) {
  std::size_t I = From;
#ifdef QUORVEL_SSE2
  const __m128i WantedFirst = _mm_set1_epi16(static_cast<short>(First));
  const __m128i WantedSecond = _mm_set1_epi16(static_cast<short>(Second));
  for (; I + 8 <= Last + 1; I += 8) {
    if (unsigned Mask = MatchMask(Text + I, WantedFirst) & MatchMask(Text + I + Gap, WantedSecond))
      return I + FirstOf(Mask);
  }
#endif
  for (; I <= Last; ++I) {
    if (Text[I] == First && Text[I + Gap] == Second) return I;
  }
  return Last + 1;
}

// Widens Size bytes below 0x80 at Bytes into characters at Out; stops at the
// first byte of 0x80 or more and returns how many bytes it widened.
inline std::size_t WidenPlain(const unsigned char* Bytes, std::size_t Size, char16_t* Out) {
  std::size_t I = 0;
#ifdef QUORVEL_SSE2
  const __m128i Zero = _mm_setzero_si128();
  for (; I + 16 <= Size; I += 16) {
    __m128i Chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + I));
    if (_mm_movemask_epi8(Chunk) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + I), _mm_unpacklo_epi8(Chunk, Zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + I + 8), _mm_unpackhi_epi8(Chunk, Zero));
  }
#else
  for (std::uint64_t Word; I + 8 <= Size; I += 8) {
    std::memcpy(&Word, Bytes + I, 8);
    if (Word & 0x8080808080808080u) break;
    for (int K = 0; K < 8; ++K) Out[I + K] = Bytes[I + K];
  }
#endif
  for (; I < Size && Bytes[I] < 0x80; ++I) Out[I] = Bytes[I];
  return I;
}

}  // namespace quorvel::scan

#endif  // QUORVEL_QUERY_TEXTSCAN_H_
