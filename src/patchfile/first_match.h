#pragma once
#include <cstddef>
#include <cstdint>

namespace patchfile {

// The lowest i, 0 <= i <= n - len, at which the len bytes at needle stand in data, or -1 if
// there is none (an empty needle is never found). It reads only data[0, n) and needle[0, len),
// and looks at many places at once: the needle's first and last bytes are compared at 32 (or
// 16) positions a step, and only where both agree are the bytes between compared. The widest
// vectors the caller chose (BestMatchWay) are used; the plain way is a memchr-driven loop.
enum class MatchWay { kPlain, kSse2, kAvx2 };
std::ptrdiff_t FirstMatchBy(MatchWay way, const std::uint8_t* data, std::size_t n,
                            const std::uint8_t* needle, std::size_t len);

// Whether this processor (and its system, for the wide registers) can take way.
bool MatchWayAvailable(MatchWay way);
// The widest way this processor can take. It asks the processor (CPUID costs microseconds in
// a virtual machine), so a search asks once, and only when it goes past its first chunk;
// nothing asks at start-up.
MatchWay BestMatchWay();

}  // namespace patchfile
