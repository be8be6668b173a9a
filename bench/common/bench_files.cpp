#include "common/bench_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace bench {
namespace {

constexpr std::int64_t kAreaInLast = kBigFileSize - 2048;
constexpr std::int64_t kAreaInFirst = 4096;
constexpr std::size_t kChunk = std::size_t{1} << 20;
// Names what the files hold; a bench that makes them differently changes it, and the old
// files are made again.
constexpr std::string_view kStamp =
    "1 GiB xorshift64 from 0x9E3779B97F4A7C15; area at size-2048 (LAST), 4096 (FIRST); "
    "SMALL: 300 filler, area, 150 filler\n";

// A file descriptor closed on every path.
struct Fd {
  int fd;
  explicit Fd(int value) : fd(value) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// The configuration area: its length byte, the ID, then a block of bytes that count up.
std::string ConfigArea() {
  std::string area(1, static_cast<char>(kAreaId.size()));
  area += kAreaId;
  for (std::size_t i = 0; i < kColorsBlockSize; ++i) area += static_cast<char>(0x40 + i);
  return area;
}

bool WriteAll(int fd, const void* data, std::size_t size, off_t at) {
  return pwrite(fd, data, size, at) == static_cast<ssize_t>(size);
}

// 1 GiB of random bytes (no run of them forms the ID: the grep peer's count checks that).
bool WriteRandom(const std::string& path) {
  const Fd out(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  std::vector<std::uint64_t> chunk(kChunk / sizeof(std::uint64_t));
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  bool ok = out.fd >= 0;
  for (std::int64_t done = 0; ok && done < kBigFileSize; done += kChunk) {
    for (auto& word : chunk) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    ok = WriteAll(out.fd, chunk.data(), kChunk, done);
  }
  return ok && fsync(out.fd) == 0;
}

bool PutArea(const std::string& path, std::int64_t at) {
  const Fd out(open(path.c_str(), O_WRONLY | O_CLOEXEC));
  const std::string area = ConfigArea();
  return out.fd >= 0 && WriteAll(out.fd, area.data(), area.size(), at) && fsync(out.fd) == 0;
}

bool WriteSmall(const std::string& path) {
  std::string bytes;
  auto filler = [&](std::size_t count) {  // bytes below 0x50: never a 'W', so never the ID
    for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(i * 7 % 0x50);
  };
  filler(300);
  bytes += ConfigArea();
  filler(150);
  const Fd out(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  return out.fd >= 0 && WriteAll(out.fd, bytes.data(), bytes.size(), 0) && fsync(out.fd) == 0;
}

std::string ReadStamp(const std::string& path) {
  std::string text(kStamp.size() + 1, '\0');
  const Fd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const ssize_t n = in.fd >= 0 ? read(in.fd, text.data(), text.size()) : -1;
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

// The size it should have, and every byte of it on the disk.
bool Dense(const std::string& path, std::int64_t size) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && st.st_size == size &&
         static_cast<std::int64_t>(st.st_blocks) * 512 >= size;
}

bool Current(const BenchFiles& files) {
  return ReadStamp(files.Path("STAMP")) == kStamp && Dense(files.Path(files.none), kBigFileSize) &&
         Dense(files.Path(files.last), kBigFileSize) &&
         Dense(files.Path(files.first), kBigFileSize) &&
         Dense(files.Path(files.small), static_cast<std::int64_t>(450 + ConfigArea().size()));
}

// Each file is made under a temporary name and renamed, and the stamp comes last: a run that
// is stopped half-way leaves nothing that looks finished.
bool Make(const BenchFiles& files) {
  unlink(files.Path("STAMP").c_str());
  std::fprintf(stderr, "bench: making the targets in %s (3 GiB of random bytes, once)...\n",
               files.dir.c_str());
  const auto made = [&](const std::string& name, auto&& write) {
    const std::string temporary = files.Path(name + ".part");
    return write(temporary) && rename(temporary.c_str(), files.Path(name).c_str()) == 0;
  };
  const Fd stamp(
      open(files.Path("STAMP.part").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  return made(files.none, WriteRandom) &&
         made(files.last,
              [](const std::string& p) { return WriteRandom(p) && PutArea(p, kAreaInLast); }) &&
         made(files.first,
              [](const std::string& p) { return WriteRandom(p) && PutArea(p, kAreaInFirst); }) &&
         made(files.small, WriteSmall) && stamp.fd >= 0 &&
         WriteAll(stamp.fd, kStamp.data(), kStamp.size(), 0) && fsync(stamp.fd) == 0 &&
         rename(files.Path("STAMP.part").c_str(), files.Path("STAMP").c_str()) == 0;
}

}  // namespace

std::optional<BenchFiles> PrepareFiles() {
  const char* tmp = std::getenv("TMPDIR");
  const passwd* user = getpwuid(getuid());
  BenchFiles files;
  files.dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/huepatch-bench-" +
              (user != nullptr ? user->pw_name : std::to_string(getuid()));
  if (mkdir(files.dir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::perror(("bench: " + files.dir).c_str());
    return std::nullopt;
  }
  // A shared /tmp: the folder must be the user's own, not one someone else put there.
  struct stat st {};
  if (lstat(files.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
    std::fprintf(stderr, "bench: %s is not a folder of this user's\n", files.dir.c_str());
    return std::nullopt;
  }
  // Two benches started together make the files once, not twice at the same time; and one
  // waits for the other to end, since each reads and drops the same files' pages under the
  // other's runs. The lock is held until the process ends (the descriptor is kept on purpose).
  const int lock = open(files.Path(".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    std::fprintf(stderr, "bench: waiting for another bench run on %s to end\n", files.dir.c_str());
  }
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    std::perror(("bench: lock in " + files.dir).c_str());
    if (lock >= 0) close(lock);
    return std::nullopt;
  }
  if (Current(files)) return files;
  const auto start = std::chrono::steady_clock::now();
  if (!Make(files)) {
    std::perror(("bench: cannot make the targets in " + files.dir).c_str());
    return std::nullopt;
  }
  files.made_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return files;
}

void FillPageCache(const std::string& path) {
  const Fd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::vector<char> chunk(kChunk);
  while (in.fd >= 0 && read(in.fd, chunk.data(), chunk.size()) > 0) {
  }
}

void DropFromPageCache(const std::string& path) {
  const Fd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) return;
  fsync(in.fd);
  posix_fadvise(in.fd, 0, 0, POSIX_FADV_DONTNEED);
}

double ResidentShare(const std::string& path) {
  const Fd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (in.fd < 0 || fstat(in.fd, &st) != 0 || st.st_size == 0) return -1;
  const auto size = static_cast<std::size_t>(st.st_size);
  void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, in.fd, 0);
  if (map == MAP_FAILED) return -1;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> pages((size + page - 1) / page);
  double share = -1;
  if (mincore(map, size, pages.data()) == 0) {
    std::size_t resident = 0;
    for (unsigned char p : pages) resident += p & 1;
    share = static_cast<double>(resident) / static_cast<double>(pages.size());
  }
  munmap(map, size);
  return share;
}

}  // namespace bench
