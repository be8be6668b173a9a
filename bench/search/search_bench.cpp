// The backward search on a 1 GiB file against grep -c -F -a on the same file: a full scan
// that finds nothing and a match in the last 4096 bytes, each with the file in the page
// cache (warm) and with its pages dropped before every run (cold: fsync, then
// POSIX_FADV_DONTNEED, which needs no privileges). Prints tab-separated rows (benchmark,
// measure, value) for bench/run-all.sh.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "colors/config_area.h"
#include "host/target_opener.h"
#include "patchfile/patch_file.h"

extern char** environ;

namespace {

constexpr std::int64_t kFileSize = std::int64_t{1} << 30;
constexpr int kRuns = 5;  // each figure is the median of this many runs
constexpr int kMatchRuns = 2000;

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& body) {
  const auto start = Clock::now();
  body();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The median time of kRuns runs, each after `before` (not timed).
double Median(const std::function<void()>& before, const std::function<void()>& body) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    before();
    times.push_back(Seconds(body));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Row(const std::string& measure, const std::string& value) {
  std::printf("search\t%s\t%s\n", measure.c_str(), value.c_str());
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Random bytes (no run of them forms the ID in practice; the scan below checks).
bool CreateFile(const std::string& path) {
  std::fprintf(stderr, "creating %s (1 GiB)...\n", path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::vector<std::uint64_t> chunk((1 << 20) / sizeof(std::uint64_t));
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  bool ok = true;
  for (std::int64_t done = 0; ok && done < kFileSize; done += 1 << 20) {
    for (auto& word : chunk) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    ok = write(fd, chunk.data(), 1 << 20) == (1 << 20);
  }
  return close(fd) == 0 && ok;
}

// Reads the file once so that the next run finds it in the page cache.
void Warm(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<char> chunk(1 << 20);
  while (fd >= 0 && read(fd, chunk.data(), chunk.size()) > 0) {
  }
  if (fd >= 0) close(fd);
}

// Drops the file's pages from the page cache, so that the next run reads it from the disk.
void Evict(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

// One run of grep -c -F -a; false if it could not run.
bool RunGrep(const std::string& id, const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"grep", "-c", "-F", "-a", "--", id.c_str(), path.c_str(), nullptr};
  pid_t pid = 0;
  int status = 0;
  const bool ran =
      posix_spawnp(&pid, "grep", &actions, nullptr, const_cast<char* const*>(argv), environ) == 0 &&
      waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) <= 1;
  posix_spawn_file_actions_destroy(&actions);
  return ran;
}

struct Pair {
  double ours, grep;
};

// Rows for one case: both times and their ratio.
void Rows(const std::string& name, const Pair& times, const char* format, double scale) {
  Row(name + ": huepatch", Format(format, times.ours * scale));
  Row(name + ": grep -c -F -a", Format("%.3f s", times.grep));
  Row(name + ": huepatch / grep",
      Format(times.ours / times.grep < 0.01 ? "%.2e" : "%.2f", times.ours / times.grep));
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string path =
      argc > 1 ? argv[1]
               : std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/huepatch-bench-1g.bin";
  const std::string_view id_view = colors::OwnColorsBlockId();
  const std::string id(id_view);
  const auto id_len = static_cast<std::uint16_t>(id.size());

  struct stat st {};
  if ((stat(path.c_str(), &st) != 0 || st.st_size != kFileSize) && !CreateFile(path)) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    return 1;
  }
  host::PosixTargetOpener system_files;
  patchfile::PatchFile target(system_files);
  if (const term::InitResult opened = target.Init(path, patchfile::kStampSystem); !opened) {
    std::fprintf(stderr, "cannot open %s: %u\n", path.c_str(), opened.Status());
    return 1;
  }
  bool grep_ran = true;
  auto grep = [&] { grep_ran &= RunGrep(id, path); };
  auto warm = [&] { Warm(path); };
  auto cold = [&] { Evict(path); };

  // A full backward scan that finds nothing.
  bool found = false;
  auto scan = [&] { found |= target.FindString(id.data(), id_len, 0); };
  const Pair none_warm{Median(warm, scan), Median(warm, grep)};
  const Pair none_cold{Median(cold, scan), Median(cold, grep)};
  if (found || target.TakeError() != 0 || !grep_ran) {
    std::fprintf(stderr, "%s holds the ID or cannot be read, or grep failed\n", path.c_str());
    return 1;
  }

  // A match in the last 4096 bytes: the ID is put there for the measurement and the bytes
  // it covered are put back afterwards.
  const std::int64_t at = kFileSize - 2048;
  std::vector<char> saved(id.size());
  target.ReadBlockAt(at, saved.data(), id_len);
  target.WriteBlockAt(at, id.data(), id_len);
  if (target.TakeError() != 0) {
    std::fprintf(stderr, "cannot place the ID in %s\n", path.c_str());
    return 1;
  }
  bool all_found = true;
  auto find = [&] {
    all_found &= target.FindString(id.data(), id_len, 0) && target.FoundPos() == at;
  };
  const Pair match_warm{Median(warm,
                               [&] {
                                 for (int i = 0; i < kMatchRuns; ++i) find();
                               }) /
                            kMatchRuns,
                        Median(warm, grep)};
  const Pair match_cold{Median(cold, find), Median(cold, grep)};
  target.WriteBlockAt(at, saved.data(), id_len);
  const bool restored = target.TakeError() == 0;
  target.Done();
  if (!all_found || !restored || !grep_ran) {
    std::fprintf(stderr, "the match was not found where it was put, or not removed again\n");
    return 1;
  }

  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  Row("file", path + " (1 GiB of random bytes; median of " + std::to_string(kRuns) + " runs)");
  Rows("no match, warm", none_warm, "%.3f s", 1);
  Rows("no match, cold", none_cold, "%.3f s", 1);
  Rows("match in last 4096 bytes, warm", match_warm, "%.2f us", 1e6);
  Rows("match in last 4096 bytes, cold", match_cold, "%.2f us", 1e6);
  Row("search buffer (heap)", std::to_string(patchfile::kDefaultBufSize) + " bytes");
  Row("scan window (mapped page cache, no heap)",
      std::to_string(host::kDefaultScanWindow >> 20) + " MiB; " +
          std::to_string(host::kScanFetchAhead >> 20) + " MiB fetched ahead in " +
          std::to_string(host::kScanFetchPiece >> 20) + " MiB pieces");
  Row("max resident set of this benchmark", std::to_string(usage.ru_maxrss) + " KiB");
  return 0;
}
