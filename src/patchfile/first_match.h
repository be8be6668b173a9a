#pragma once
#include <cstddef>
#include <cstdint>

namespace patchfile {

// The lowest i, 0 <= i <= n - len, at which the len bytes at needle stand in data, or -1 if
// there is none (an empty needle is never found). It reads only data[0, n) and needle[0, len),
// and looks at many places at once: the needle's first and last bytes are compared at 32 (or
// 16) positions a step, and only where both agree are the bytes between compared. The widest
// vectors the processor has are chosen each call; other processors take a plain loop.
std::ptrdiff_t FirstMatch(const std::uint8_t* data, std::size_t n, const std::uint8_t* needle,
                          std::size_t len);

// The same through one given way, for tests that hold each way to the others.
enum class MatchWay { kPlain, kSse2, kAvx2 };
// Whether this processor can take way.
bool MatchWayAvailable(MatchWay way);
std::ptrdiff_t FirstMatchBy(MatchWay way, const std::uint8_t* data, std::size_t n,
                            const std::uint8_t* needle, std::size_t len);

}  // namespace patchfile
