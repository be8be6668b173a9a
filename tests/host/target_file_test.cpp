#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "host/files/target_opener.h"
#include "support/child_process.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/write_back_at.h"

namespace host {
namespace {

class TargetFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Ok()); }
  testsupport::TempDir dir_;
};

// Anything but a regular file fails the open, and none of them can make it wait.
TEST_F(TargetFileTest, OpensRegularFilesOnly) {
  const std::string fifo = dir_.Sub("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const std::string socket_path = dir_.Sub("sock");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket_path.c_str(), sizeof(addr.sun_path) - 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);

  // The system's text says "Invalid argument" for the rest: the refusal says what it is.
  struct Case {
    std::string path;
    int error;
    std::string refusal;
  };
  const Case cases[] = {
      {dir_.Path(), EISDIR, ""},
      {fifo, EINVAL, "It is a FIFO, not a regular file"},
      {"/dev/null", EINVAL, "It is a character device, not a regular file"},
      {"/dev/tty", EINVAL, "It is a character device, not a regular file"},
      {socket_path, EINVAL, "It is a socket, not a regular file"},
      {dir_.Sub("missing"), ENOENT, ""},
  };
  for (const bool read_only : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(read_only ? "read only" : "read and write");
      const int result = testsupport::RunInChild(
          [&] {
            std::unique_ptr<patchfile::TargetFile> file;
            std::string refusal;
            const int err = OpenRegularFile(c.path, file, {.read_only = read_only}, &refusal);
            return err == c.error && !file && refusal == c.refusal ? 0 : 1;
          },
          std::chrono::seconds(5));
      EXPECT_EQ(result, 0) << c.path;
    }
  }
  close(sock);
}

// Files of /proc and /sys pass for regular files, but writing one acts on the kernel: they
// are refused before they are opened, and the refusal says where the file is.
TEST_F(TargetFileTest, RefusesTheKernelsOwnFiles) {
  struct Case {
    const char* path;
    const char* place;
  };
  const Case cases[] = {
      {"/proc/sys/vm/drop_caches", "/proc"},
      {"/proc/self/status", "/proc"},
      {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys"},
      {"/sys/power/state", "/sys"},
  };
  int tried = 0;
  for (const Case& c : cases) {
    struct stat st {};
    if (stat(c.path, &st) != 0 || !S_ISREG(st.st_mode)) continue;  // not on this kernel
    ++tried;
    std::unique_ptr<patchfile::TargetFile> file;
    std::string refusal;
    EXPECT_EQ(OpenRegularFile(c.path, file, {}, &refusal), EPERM) << c.path;
    EXPECT_FALSE(file);
    EXPECT_EQ(refusal, std::string("The file is on ") + c.place +
                           ", which holds the kernel's own state, not files to patch");
  }
  if (tried == 0) GTEST_SKIP() << "no /proc or /sys files here";
  // A name that leads through /proc to a file elsewhere is refused too, with the same words:
  // /proc/self/exe is the tool's own file, /proc/self/fd/N whatever the run holds open. So is
  // a symbolic link that leads there, and a link within /proc's links.
  const std::string path = dir_.Sub("data");
  testsupport::WriteFile(path, testsupport::ToBytes("plain"));
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string link = dir_.Sub("exe-link"), relative = dir_.Sub("relative-link");
  ASSERT_EQ(symlink("/proc/self/exe", link.c_str()), 0);
  ASSERT_EQ(symlink("exe-link", relative.c_str()), 0);
  for (const std::string& name :
       {"/proc/self/fd/" + std::to_string(fd), std::string("/proc/self/exe"),
        std::string("/proc/self/root") + path, link, relative,
        std::string("/proc/self/cwd/") + path.substr(1)}) {
    SCOPED_TRACE(name);
    std::unique_ptr<patchfile::TargetFile> file;
    std::string refusal;
    EXPECT_EQ(OpenRegularFile(name, file, {.read_only = true}, &refusal), EPERM);
    EXPECT_EQ(refusal,
              "The file is on /proc, which holds the kernel's own state, not files to patch");
    EXPECT_FALSE(file);
  }
  close(fd);
  // The file by its own name is no kernel's.
  std::unique_ptr<patchfile::TargetFile> file;
  EXPECT_EQ(OpenRegularFile(path, file), 0);
}

TEST_F(TargetFileTest, ReadsWritesAndTimesAnOpenFile) {
  const std::string path = dir_.Sub("data");
  testsupport::WriteFile(path, testsupport::ToBytes("0123456789"));
  std::unique_ptr<patchfile::TargetFile> file;
  ASSERT_EQ(OpenRegularFile(path, file), 0);
  std::int64_t size = 0;
  EXPECT_EQ(file->Size(size), 0);
  EXPECT_EQ(size, 10);

  char got[8] = {};
  std::size_t done = 0;
  EXPECT_EQ(file->ReadAt(6, got, sizeof got, done), 0);
  EXPECT_EQ(done, 4u);  // the end of the file is no error
  EXPECT_EQ(std::string(got, done), "6789");

  EXPECT_EQ(file->WriteAt(2, "ab", 2, done), 0);
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(file->Sync(), 0);

  const patchfile::FileTime when{1'000'000'000, 987654321};
  EXPECT_EQ(file->SetModTime(when), 0);
  patchfile::FileTime now;
  EXPECT_EQ(file->GetModTime(now), 0);
  EXPECT_EQ(now.seconds, when.seconds);
  EXPECT_EQ(now.nanoseconds, when.nanoseconds);

  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(file->Close(), EBADF);
  EXPECT_EQ(file->ReadAt(0, got, 1, done), EBADF);
  EXPECT_EQ(testsupport::ReadFile(path), testsupport::ToBytes("01ab456789"));
}

// Root may write any file; the refusal is checked as an unprivileged user. Opened only to be
// read the file need not be writable, and no update gets through it, not even root's.
TEST_F(TargetFileTest, AFileReadOnlyForTheUserOpensOnlyToBeRead) {
  const std::string path = dir_.Sub("readonly");
  testsupport::WriteFile(path, testsupport::Bytes{1, 2, 3});
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  if (getuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  }
  const int result = testsupport::RunInChild([&] {
    if (!testsupport::BecomeNobody()) return 2;
    std::unique_ptr<patchfile::TargetFile> file;
    if (OpenRegularFile(path, file) != EACCES || file) return 1;
    if (OpenRegularFile(path, file, {.read_only = true}) != 0) return 3;
    std::uint8_t got[3] = {};
    std::size_t done = 0;
    if (file->ReadAt(0, got, 3, done) != 0 || done != 3 || got[2] != 3) return 4;
    return 0;
  });
  EXPECT_EQ(result, 0);

  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  std::unique_ptr<patchfile::TargetFile> file;
  ASSERT_EQ(OpenRegularFile(path, file, {.read_only = true}), 0);
  std::size_t done = 9;
  std::unique_ptr<patchfile::FileUpdate> update;
  EXPECT_EQ(file->StartUpdate(update), EBADF);
  EXPECT_EQ(file->WriteAt(0, "X", 1, done), EBADF);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(testsupport::ReadFile(path), (testsupport::Bytes{1, 2, 3}));
}

// A copy of a small program, not running yet.
std::string ProgramIn(const testsupport::TempDir& dir, const std::string& name) {
  const std::string path = dir.Sub(name);
  testsupport::WriteFile(path, testsupport::ReadFile("/bin/sleep"));
  chmod(path.c_str(), 0755);
  return path;
}

// While the file is only read it is held read-only and unlocked: the program can be started
// from it ("Text file busy" otherwise) and anyone may lock it.
TEST_F(TargetFileTest, AFileBeingReadCanBeStartedAndIsNotLocked) {
  const std::string path = ProgramIn(dir_, "prog");
  std::unique_ptr<patchfile::TargetFile> file;
  ASSERT_EQ(OpenRegularFile(path, file), 0);
  testsupport::RunningProgram program;
  EXPECT_TRUE(program.Start(path));
  const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

// An update holds an exclusive lock that another update waits for, for a bounded time, saying
// so once when the wait begins: then it fails with EWOULDBLOCK and says why. Once the lock is
// let go, the next update gets it.
TEST_F(TargetFileTest, AnUpdateWaitsABoundedTimeForAnother) {
  const std::string path = dir_.Sub("data");
  testsupport::WriteFile(path, testsupport::ToBytes("0123456789"));
  constexpr auto kWait = std::chrono::milliseconds(300);
  std::unique_ptr<patchfile::TargetFile> first, second;
  ASSERT_EQ(OpenRegularFile(path, first, {.lock_wait = kWait}), 0);
  ASSERT_EQ(OpenRegularFile(path, second, {.lock_wait = kWait}), 0);
  std::unique_ptr<patchfile::FileUpdate> holding, waiting;
  ASSERT_EQ(first->StartUpdate(holding), 0);
  ASSERT_EQ(holding->OpenForWriting(), 0);
  ASSERT_EQ(holding->Lock({}), 0);

  ASSERT_EQ(second->StartUpdate(waiting), 0);
  ASSERT_EQ(waiting->OpenForWriting(), 0);
  std::vector<std::string> told;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(waiting->Lock([&](std::string_view holder) { told.emplace_back(holder); }),
            EWOULDBLOCK);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, kWait);
  EXPECT_LT(waited, kWait + std::chrono::seconds(2));
  // The holder is this very process: no other one to name.
  EXPECT_EQ(told, std::vector<std::string>{""});
  EXPECT_EQ(waiting->Words(), "Another process kept the file locked for 300 ms");
  std::size_t done = 0;
  EXPECT_EQ(second->WriteAt(0, "x", 1, done), EWOULDBLOCK) << "a write of its own waits too";
  EXPECT_EQ(done, 0u);

  EXPECT_EQ(holding->WriteInPlace(0, "ab", 2, done), 0);
  EXPECT_EQ(holding->SyncInPlace(), 0);
  holding.reset();
  EXPECT_EQ(waiting->Lock({}), 0);
  waiting.reset();
  EXPECT_EQ(testsupport::ReadFile(path), testsupport::ToBytes("ab23456789"));
}

// A program started from the file while it was only read: its write-back replaces the file,
// and the program keeps running from the file it started from. A write of its own cannot.
TEST_F(TargetFileTest, AFileStartedMeanwhileIsReplacedByItsWriteBack) {
  const std::string path = ProgramIn(dir_, "prog");
  const testsupport::Bytes image = testsupport::ReadFile(path);
  testsupport::HostPathOpener opener;
  patchfile::PatchFile target(opener);
  ASSERT_TRUE(target.Init(path, patchfile::kStampSystem));
  testsupport::RunningProgram program;
  ASSERT_TRUE(program.Start(path));
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  target.WriteBlockAt(1, "X", 1);
  EXPECT_EQ(target.TakeError(), patchfile::kIoErrorOffset + ETXTBSY);

  testsupport::NoticedLines notices;
  const patchfile::WriteBackResult result =
      testsupport::WriteBackAt(target, 1, testsupport::Bytes{'X'}, notices);
  EXPECT_EQ(result.kind, patchfile::WriteBackResult::Kind::Written) << result.words;

  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  testsupport::Bytes want = image;
  want[1] = 'X';
  EXPECT_EQ(testsupport::ReadFile(path), want);
  EXPECT_EQ(testsupport::ReadFile(program.Image()), image);
  EXPECT_TRUE(program.StillRunning());
}

// A replacement of a running program's file that fails at any step leaves the file as it was
// and nothing beside it; one whose name another file took is not made at all.
TEST_F(TargetFileTest, AFailedReplacementLeavesNothingBehind) {
  const std::string path = dir_.Sub("sleeper");
  const testsupport::Bytes image = testsupport::ReadFile("/bin/sleep");
  testsupport::WriteFile(path, image);
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  testsupport::RunningProgram program;
  ASSERT_TRUE(program.Start(path));

  for (const char* step : {"MakeCopy", "WriteCopy", "FinishCopy", "Exchange", "SyncFolder"}) {
    SCOPED_TRACE(step);
    testsupport::HostPathOpener opener;
    opener.faults[step] = EIO;
    patchfile::PatchFile target(opener);
    ASSERT_TRUE(target.Init(path, patchfile::kStampSystem));
    testsupport::NoticedLines notices;
    const patchfile::WriteBackResult result =
        testsupport::WriteBackAt(target, 0, testsupport::Bytes{'x'}, notices);
    EXPECT_EQ(result.kind, patchfile::WriteBackResult::Kind::Failed);
    EXPECT_EQ(result.error, patchfile::kIoErrorOffset + EIO);
    target.Done();
    EXPECT_EQ(testsupport::ReadFile(path), image);
    EXPECT_EQ(testsupport::ReadFile(program.Image()), image);
    EXPECT_EQ(testsupport::Entries(dir_.Path()), std::set<std::string>{"sleeper"});
  }

  // Another file put in its place meanwhile is not replaced blind.
  testsupport::HostPathOpener opener;
  patchfile::PatchFile target(opener);
  ASSERT_TRUE(target.Init(path, patchfile::kStampSystem));
  const std::string other = dir_.Sub("other");
  testsupport::WriteFile(other, testsupport::ToBytes("someone else's"));
  ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
  testsupport::NoticedLines notices;
  const patchfile::WriteBackResult result =
      testsupport::WriteBackAt(target, 0, testsupport::Bytes{'x'}, notices);
  EXPECT_EQ(result.error, patchfile::kIoErrorOffset + ESTALE);
  EXPECT_EQ(testsupport::ReadFile(path), testsupport::ToBytes("someone else's"));
  EXPECT_TRUE(program.StillRunning());
}

}  // namespace
}  // namespace host
