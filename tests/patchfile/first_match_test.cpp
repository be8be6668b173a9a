#include "patchfile/first_match.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace patchfile {
namespace {

using testsupport::Bytes;

// The plain reading: the lowest place where the whole needle stands.
std::ptrdiff_t NaiveFirst(const Bytes& data, const Bytes& needle) {
  if (needle.empty() || data.size() < needle.size()) return -1;
  for (std::size_t i = 0; i + needle.size() <= data.size(); ++i) {
    if (std::equal(needle.begin(), needle.end(), data.begin() + i)) return i;
  }
  return -1;
}

constexpr MatchWay kWays[] = {MatchWay::kPlain, MatchWay::kSse2, MatchWay::kAvx2};

const char* Name(MatchWay way) {
  return way == MatchWay::kPlain ? "plain" : way == MatchWay::kSse2 ? "sse2" : "avx2";
}

// Every way this processor has, and the one BestMatchWay picks, against the plain reading.
// The data sits in a vector of its exact size, so that the sanitizer build sees a read past it.
void ExpectAllWaysAgree(const Bytes& data, const Bytes& needle, const std::string& what) {
  static const MatchWay best = BestMatchWay();  // asked once: each question is a CPUID
  static const bool has[] = {MatchWayAvailable(kWays[0]), MatchWayAvailable(kWays[1]),
                             MatchWayAvailable(kWays[2])};
  const std::ptrdiff_t want = NaiveFirst(data, needle);
  for (std::size_t w = 0; w < std::size(kWays); ++w) {
    const MatchWay way = kWays[w];
    if (!has[w]) continue;
    ASSERT_EQ(FirstMatchBy(way, data.data(), data.size(), needle.data(), needle.size()), want)
        << Name(way) << ": " << what;
  }
  ASSERT_EQ(FirstMatchBy(best, data.data(), data.size(), needle.data(), needle.size()), want)
      << what;
}

TEST(FirstMatchTest, TheBaseWaysAreAlwaysThere) {
  EXPECT_TRUE(MatchWayAvailable(MatchWay::kPlain));
#if defined(__x86_64__)
  EXPECT_TRUE(MatchWayAvailable(MatchWay::kSse2));
#endif
  EXPECT_TRUE(MatchWayAvailable(BestMatchWay()));
}

#if defined(__x86_64__)
// The processor is asked directly, not through the compiler's probe that runs at start-up:
// both must agree on AVX2.
TEST(FirstMatchTest, AsksForAvx2AsTheCompilerWould) {
  EXPECT_EQ(MatchWayAvailable(MatchWay::kAvx2), __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(BestMatchWay(), __builtin_cpu_supports("avx2") ? MatchWay::kAvx2 : MatchWay::kSse2);
}
#endif

// One needle placed at every offset of buffers around the vector steps (so that it lands in
// the whole steps, across their seams and in the tail), for needle lengths from 1 to past a
// step; the filler never holds the needle's first byte.
TEST(FirstMatchTest, FindsANeedleAtEveryOffset) {
  for (std::size_t len : {1, 2, 3, 15, 16, 17, 21, 32, 33, 63, 64, 65, 100}) {
    Bytes needle(len);
    for (std::size_t i = 0; i < len; ++i) needle[i] = static_cast<std::uint8_t>('A' + i % 26);
    for (std::size_t size : {len, len + 1, std::size_t{63}, std::size_t{64}, std::size_t{65},
                             std::size_t{127}, std::size_t{128}, std::size_t{200}}) {
      if (size < len) continue;
      for (std::size_t at = 0; at + len <= size; ++at) {
        Bytes data(size, 'z');
        std::copy(needle.begin(), needle.end(), data.begin() + at);
        ExpectAllWaysAgree(data, needle,
                           "len " + std::to_string(len) + " size " + std::to_string(size) + " at " +
                               std::to_string(at));
        if (HasFatalFailure()) return;
      }
    }
  }
}

struct Tricky {
  std::string data;
  std::string needle;
  const char* what;
};

TEST(FirstMatchTest, TrickyInputs) {
  const std::string a64(64, 'a'), a200(200, 'a');
  const std::vector<Tricky> cases = {
      {"", "a", "empty data"},
      {"abc", "", "an empty needle is never found"},
      {"ab", "abc", "data shorter than the needle"},
      {"abc", "abc", "data exactly the needle"},
      {"abd", "abc", "data the needle's length, last byte differs"},
      // First and last bytes agree everywhere, the middle nowhere: every place a candidate.
      {a200, "abba", "first and last bytes everywhere, no match"},
      {a200 + "aba", "aba", "first and last bytes everywhere, the match at the end"},
      {a64 + "abba" + a64, "abba", "a lone match among candidates"},
      // Overlapping occurrences: the lowest wins.
      {a200, "aaaa", "overlapping occurrences from 0"},
      {std::string(70, 'b') + "aaaaaaab" + a64, "aaab", "overlapping candidates, one match"},
      {"xx" + std::string(100, 'a') + "b", std::string(40, 'a') + "b", "long overlapping run"},
      {"abab" + std::string(90, 'x') + "ababab", "abab", "two occurrences: the first"},
      // Length 1 and 2, the needle's bytes the same.
      {std::string(99, 'q') + "r", "r", "one byte at the end"},
      {std::string(99, 'q') + "rr", "rr", "two equal bytes at the end"},
      {std::string(99, 'r'), "rr", "two equal bytes from 0"},
      // Bytes with the high bit set, so that signed compares would go wrong.
      {std::string(70, '\x7f') + "\xff\x80\xff", "\xff\x80\xff", "high bytes"},
      {std::string(70, '\x80') + "\x80\x00\x80", std::string("\x80\x00\x80", 3), "a zero byte"},
  };
  for (const Tricky& c : cases) {
    ExpectAllWaysAgree(testsupport::ToBytes(c.data), testsupport::ToBytes(c.needle), c.what);
  }
}

// Small alphabets make near-misses and overlaps common; lengths and offsets at random.
TEST(FirstMatchTest, AgreesWithThePlainReadingOnRandomInputs) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 3000; ++round) {
    const int letters = 1 + static_cast<int>(rng() % 3);
    const std::size_t size = rng() % 300;
    const std::size_t len = 1 + rng() % 8;
    Bytes data(size), needle(len);
    for (auto& b : data) b = static_cast<std::uint8_t>('a' + rng() % letters);
    for (auto& b : needle) b = static_cast<std::uint8_t>('a' + rng() % letters);
    ExpectAllWaysAgree(data, needle, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
}

// Data that ends where readable memory ends: no way looks past its last byte, whatever the
// needle's length and wherever it stands (a read past it would end the test with SIGSEGV).
TEST(FirstMatchTest, ReadsNothingPastTheData) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<char*>(map) + page, page, PROT_NONE), 0);
  auto* const end = static_cast<std::uint8_t*>(map) + page;
  for (std::size_t len : {1, 2, 21, 64}) {
    Bytes needle(len, 'n');
    needle.back() = 'e';
    for (std::size_t size : {len, std::size_t{100}, std::size_t{129}, page}) {
      std::uint8_t* data = end - size;
      std::memset(data, 'n', size);  // candidates for the first byte everywhere but at len 1
      for (MatchWay way : kWays) {
        if (!MatchWayAvailable(way)) continue;
        EXPECT_EQ(FirstMatchBy(way, data, size, needle.data(), len), -1)
            << Name(way) << " len " << len << " size " << size;
        std::memcpy(end - len, needle.data(), len);
        EXPECT_EQ(FirstMatchBy(way, data, size, needle.data(), len),
                  static_cast<std::ptrdiff_t>(size - len))
            << Name(way) << " at the end, len " << len << " size " << size;
        std::memset(data, 'n', size);
      }
    }
  }
  munmap(map, 2 * page);
}

}  // namespace
}  // namespace patchfile
