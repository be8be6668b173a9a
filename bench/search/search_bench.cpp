// The backward search on a 1 GiB file in the page cache: a full scan that finds nothing,
// against grep -c -F -a on the same file, and a match in the last 4096 bytes.
// Prints tab-separated rows (benchmark, measure, value) for bench/run-all.sh.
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
#include "patchfile/patch_file.h"

extern char** environ;

namespace {

constexpr std::int64_t kFileSize = std::int64_t{1} << 30;
constexpr int kScanRuns = 3;
constexpr int kMatchRuns = 2000;

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& body) {
  const auto start = Clock::now();
  body();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Best(int runs, const std::function<void()>& body) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) best = std::min(best, Seconds(body));
  return best;
}

void Row(const char* measure, const std::string& value) {
  std::printf("search\t%s\t%s\n", measure, value.c_str());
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

// Reads the file once so that every measurement finds it in the page cache.
void Warm(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<char> chunk(1 << 20);
  while (fd >= 0 && read(fd, chunk.data(), chunk.size()) > 0) {
  }
  if (fd >= 0) close(fd);
}

// grep's wall time, or a negative value if it could not run.
double GrepSeconds(const std::string& id, const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"grep", "-c", "-F", "-a", "--", id.c_str(), path.c_str(), nullptr};
  bool ran = true;
  const double best = Best(kScanRuns, [&] {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "grep", &actions, nullptr, const_cast<char* const*>(argv), environ) !=
            0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
      ran = false;
    }
  });
  posix_spawn_file_actions_destroy(&actions);
  return ran ? best : -1;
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
  Warm(path);

  patchfile::PatchFile target;
  if (!target.Init(path, patchfile::StampSystem)) {
    std::fprintf(stderr, "cannot open %s: %u\n", path.c_str(), InitStatus);
    return 1;
  }

  // A full backward scan that finds nothing.
  bool found = false;
  const double scan = Best(kScanRuns, [&] { found = target.FindString(id.data(), id_len, 0); });
  if (found || target.TakeError() != 0) {
    std::fprintf(stderr, "%s holds the ID or cannot be read; delete it and run again\n",
                 path.c_str());
    return 1;
  }
  const double grep = GrepSeconds(id, path);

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
  const double match = Seconds([&] {
                         for (int i = 0; i < kMatchRuns; ++i) {
                           all_found &=
                               target.FindString(id.data(), id_len, 0) && target.FoundPos() == at;
                         }
                       }) /
                       kMatchRuns;
  const double grep_match = GrepSeconds(id, path);
  target.WriteBlockAt(at, saved.data(), id_len);
  const bool restored = target.TakeError() == 0;
  target.Done();
  if (!all_found || !restored) {
    std::fprintf(stderr, "the match was not found where it was put, or not removed again\n");
    return 1;
  }

  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  Row("file", path + " (1 GiB, page cache)");
  Row("full scan, no match", Format("%.3f s", scan));
  Row("grep -c -F -a, no match", grep < 0 ? "n/a" : Format("%.3f s", grep));
  Row("full scan / grep", grep < 0 ? "n/a" : Format("%.2f", scan / grep));
  Row("match in last 4096 bytes", Format("%.2f us", match * 1e6));
  Row("match / grep on same file", grep_match < 0 ? "n/a" : Format("%.2e", match / grep_match));
  Row("match / full scan", Format("%.2e", match / scan));
  Row("search buffer", std::to_string(patchfile::DefaultBufSize) + " bytes");
  Row("max resident set", std::to_string(usage.ru_maxrss) + " KiB");
  return 0;
}
