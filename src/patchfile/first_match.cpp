#include "patchfile/first_match.h"

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define HUEPATCH_X86_VECTORS 1
#endif

namespace patchfile {
namespace {

// Candidates from memchr (itself vectorised by the C library) for the first byte, then the
// last byte, then the whole needle. Also the tail of the vector ways.
std::ptrdiff_t PlainFirst(const std::uint8_t* data, std::size_t n, const std::uint8_t* needle,
                          std::size_t len) {
  const std::size_t last = len - 1;
  const std::uint8_t* at = data;
  const std::uint8_t* const end = data + (n - last);  // one past the last place to start
  while (at < end) {
    at = static_cast<const std::uint8_t*>(std::memchr(at, needle[0], end - at));
    if (at == nullptr) return -1;
    if (at[last] == needle[last] && std::memcmp(at, needle, len) == 0) return at - data;
    ++at;
  }
  return -1;
}

#ifdef HUEPATCH_X86_VECTORS

// Each bit of mask a place to start, from offset base on: the lowest at which the whole needle
// stands, or -1.
inline std::ptrdiff_t Confirm(std::uint64_t mask, const std::uint8_t* data, std::size_t base,
                              const std::uint8_t* needle, std::size_t len) {
  while (mask != 0) {
    const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(mask));
    if (std::memcmp(data + at, needle, len) == 0) return static_cast<std::ptrdiff_t>(at);
    mask &= mask - 1;
  }
  return -1;
}

// The places left after the last whole step of a vector way.
inline std::ptrdiff_t Rest(const std::uint8_t* data, std::size_t n, std::size_t from,
                           const std::uint8_t* needle, std::size_t len) {
  const std::ptrdiff_t rest = PlainFirst(data + from, n - from, needle, len);
  return rest < 0 ? -1 : static_cast<std::ptrdiff_t>(from) + rest;
}

// Bit k set: the needle's first byte stands at at[k] and its last byte at at[k + last].
inline std::uint64_t Sse2Candidates(const std::uint8_t* at, std::size_t last, __m128i head,
                                    __m128i tail) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + last));
  return static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, head), _mm_cmpeq_epi8(b, tail))));
}

__attribute__((target("avx2"))) inline __m256i Avx2Agree(const std::uint8_t* at, std::size_t last,
                                                         __m256i head, __m256i tail) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + last));
  return _mm256_and_si256(_mm256_cmpeq_epi8(a, head), _mm256_cmpeq_epi8(b, tail));
}

__attribute__((target("avx2"))) inline std::uint64_t Avx2Mask(__m256i agree) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(agree));
}

// 64 places a step: the needle's first byte against data[i, i + 64), its last byte against
// the bytes len - 1 further on; a place both agree on is a candidate.
std::ptrdiff_t Sse2First(const std::uint8_t* data, std::size_t n, const std::uint8_t* needle,
                         std::size_t len) {
  const std::size_t last = len - 1;
  const std::size_t starts = n - last;
  const __m128i head = _mm_set1_epi8(static_cast<char>(needle[0]));
  const __m128i tail = _mm_set1_epi8(static_cast<char>(needle[last]));
  std::size_t i = 0;
  for (; i + 64 <= starts; i += 64) {
    const std::uint8_t* at = data + i;
    const std::uint64_t mask = Sse2Candidates(at, last, head, tail) |
                               Sse2Candidates(at + 16, last, head, tail) << 16 |
                               Sse2Candidates(at + 32, last, head, tail) << 32 |
                               Sse2Candidates(at + 48, last, head, tail) << 48;
    if (mask != 0) {
      const std::ptrdiff_t found = Confirm(mask, data, i, needle, len);
      if (found >= 0) return found;
    }
  }
  return Rest(data, n, i, needle, len);
}

__attribute__((target("avx2"))) std::ptrdiff_t Avx2First(const std::uint8_t* data, std::size_t n,
                                                         const std::uint8_t* needle,
                                                         std::size_t len) {
  const std::size_t last = len - 1;
  const std::size_t starts = n - last;
  const __m256i head = _mm256_set1_epi8(static_cast<char>(needle[0]));
  const __m256i tail = _mm256_set1_epi8(static_cast<char>(needle[last]));
  // 128 places a step, told apart only where one of them is a candidate: at memory speed the
  // fewer instructions a byte, the better.
  std::size_t i = 0;
  for (; i + 128 <= starts; i += 128) {
    const std::uint8_t* at = data + i;
    const __m256i a = Avx2Agree(at, last, head, tail);
    const __m256i b = Avx2Agree(at + 32, last, head, tail);
    const __m256i c = Avx2Agree(at + 64, last, head, tail);
    const __m256i d = Avx2Agree(at + 96, last, head, tail);
    if (_mm256_testz_si256(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d)),
                           _mm256_set1_epi8(-1))) {
      continue;
    }
    const std::ptrdiff_t low = Confirm(Avx2Mask(a) | Avx2Mask(b) << 32, data, i, needle, len);
    if (low >= 0) return low;
    const std::ptrdiff_t high = Confirm(Avx2Mask(c) | Avx2Mask(d) << 32, data, i + 64, needle, len);
    if (high >= 0) return high;
  }
  return Rest(data, n, i, needle, len);
}

#endif  // HUEPATCH_X86_VECTORS

}  // namespace

#ifdef HUEPATCH_X86_VECTORS
namespace {

// AVX2 needs the instructions and a system that saves the 256-bit registers (XCR0 bits 1, 2).
// Asked of the processor directly: the compiler's own probe would run at every start.
bool HasAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28;
  if ((c & (kOsxsave | kAvx)) != (kOsxsave | kAvx)) return false;
  unsigned xcr0_low = 0, xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 6u) != 6u) return false;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return (b & (1u << 5)) != 0;
}

}  // namespace
#endif

bool MatchWayAvailable(MatchWay way) {
  switch (way) {
    case MatchWay::kPlain:
      return true;
#ifdef HUEPATCH_X86_VECTORS
    case MatchWay::kSse2:
      return true;  // every x86-64 processor has it
    case MatchWay::kAvx2:
      return HasAvx2();
#endif
    default:
      return false;
  }
}

MatchWay BestMatchWay() {
#ifdef HUEPATCH_X86_VECTORS
  return HasAvx2() ? MatchWay::kAvx2 : MatchWay::kSse2;
#else
  return MatchWay::kPlain;
#endif
}

std::ptrdiff_t FirstMatchBy(MatchWay way, const std::uint8_t* data, std::size_t n,
                            const std::uint8_t* needle, std::size_t len) {
  if (len == 0 || n < len) return -1;
  if (len == 1) {  // nothing to filter: the C library's own search for one byte
    const void* at = std::memchr(data, needle[0], n);
    return at == nullptr ? -1 : static_cast<const std::uint8_t*>(at) - data;
  }
  switch (way) {
#ifdef HUEPATCH_X86_VECTORS
    case MatchWay::kAvx2:
      return Avx2First(data, n, needle, len);
    case MatchWay::kSse2:
      return Sse2First(data, n, needle, len);
#endif
    default:
      return PlainFirst(data, n, needle, len);
  }
}

}  // namespace patchfile
