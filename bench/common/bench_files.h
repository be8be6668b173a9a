#pragma once
// The targets every benchmark shares: three files of 1 GiB of random bytes (real blocks on
// the disk, never sparse: a sparse file's holes cost nothing to read or map) and one small
// target. They are made once in $TMPDIR/huepatch-bench-USER (or /tmp/huepatch-bench-USER)
// and reused; a later run only checks them. Their names are DOS-style, as the tool wants
// them: a run in `dir` names them bare.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bench {

inline constexpr std::int64_t kBigFileSize = std::int64_t{1} << 30;
// The configuration area as the tool's users know it. The bench runs the tool as a black box
// and takes nothing from its sources: a tool that looked for anything else would fail the
// bench's checks of what each run prints.
inline constexpr std::string_view kAreaId = "WinColors Config Area";
inline constexpr std::size_t kColorsBlockSize = 62;

struct BenchFiles {
  std::string dir;
  // Inside dir: no ID anywhere; the configuration area in the last 4096 bytes; the area
  // 4096 bytes from the start (the backward search scans the whole file); a target of 534 bytes.
  std::string none = "NONE.EXE", last = "LAST.EXE", first = "FIRST.EXE", small = "SMALL.EXE";
  double made_seconds = 0;  // spent making them in this run (0: reused)
  std::string Path(const std::string& name) const { return dir + "/" + name; }
};

// The files, made where missing or not as this version of the bench makes them. Nothing,
// with the reason on standard error, when they cannot be made. Another bench of this user's
// that uses them is waited for, and this process keeps them to itself until it ends.
std::optional<BenchFiles> PrepareFiles();

// Reads the whole file once, so that its pages are in the page cache.
void FillPageCache(const std::string& path);
// Writes back and drops the file's pages (fsync, then POSIX_FADV_DONTNEED: no root needed).
void DropFromPageCache(const std::string& path);
// The share of the file's pages in the page cache now (mincore), 0 to 1; -1 if unknown.
double ResidentShare(const std::string& path);

}  // namespace bench
