#include "host/target_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "support/child_process.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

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

  struct Case {
    std::string path;
    int error;
  };
  const Case cases[] = {
      {dir_.Path(), EISDIR}, {fifo, EINVAL},        {"/dev/null", EINVAL},
      {"/dev/tty", EINVAL},  {socket_path, EINVAL}, {dir_.Sub("missing"), ENOENT},
  };
  for (const Case& c : cases) {
    const int result = testsupport::RunInChild(
        [&] {
          std::unique_ptr<TargetFile> file;
          const int err = OpenRegularFile(c.path, file);
          return err == c.error && !file ? 0 : 1;
        },
        std::chrono::seconds(5));
    EXPECT_EQ(result, 0) << c.path;
  }
  close(sock);
}

TEST_F(TargetFileTest, ReadsWritesAndTimesAnOpenFile) {
  const std::string path = dir_.Sub("data");
  testsupport::WriteFile(path, testsupport::ToBytes("0123456789"));
  std::unique_ptr<TargetFile> file;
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

  const FileTime when{1'000'000'000, 987654321};
  EXPECT_EQ(file->SetModTime(when), 0);
  FileTime now;
  EXPECT_EQ(file->GetModTime(now), 0);
  EXPECT_EQ(now.seconds, when.seconds);
  EXPECT_EQ(now.nanoseconds, when.nanoseconds);

  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(file->Close(), EBADF);
  EXPECT_EQ(file->ReadAt(0, got, 1, done), EBADF);
  EXPECT_EQ(testsupport::ReadFile(path), testsupport::ToBytes("01ab456789"));
}

// Root may write any file; the refusal is checked as an unprivileged user.
TEST_F(TargetFileTest, AFileReadOnlyForTheUserFailsTheOpen) {
  const std::string path = dir_.Sub("readonly");
  testsupport::WriteFile(path, testsupport::Bytes{1, 2, 3});
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  if (getuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  }
  const int result = testsupport::RunInChild([&] {
    if (!testsupport::BecomeNobody()) return 2;
    std::unique_ptr<TargetFile> file;
    return OpenRegularFile(path, file) == EACCES && !file ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
}

// A failed replacement of a running program's file leaves the file as it was and no copy.
TEST_F(TargetFileTest, AFailedReplacementLeavesNothingBehind) {
  const std::string path = dir_.Sub("sleeper");
  const testsupport::Bytes image = testsupport::ReadFile("/bin/sleep");
  testsupport::WriteFile(path, image);
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  testsupport::RunningProgram program;
  ASSERT_TRUE(program.Start(path));

  std::unique_ptr<TargetFile> file;
  ASSERT_EQ(OpenRegularFile(path, file), 0);
  std::size_t done = 1;
  EXPECT_EQ(file->WriteAt(-1, "x", 1, done), EINVAL);  // fails after the copy is made
  EXPECT_EQ(done, 0u);

  // Another file put in its place meanwhile is not replaced blind.
  const std::string other = dir_.Sub("other");
  testsupport::WriteFile(other, testsupport::ToBytes("someone else's"));
  ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
  EXPECT_EQ(file->WriteAt(0, "x", 1, done), ESTALE);
  EXPECT_EQ(testsupport::ReadFile(path), testsupport::ToBytes("someone else's"));

  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_EQ(entry.path().filename(), "sleeper");
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
  EXPECT_EQ(testsupport::ReadFile(program.Image()), image);
  EXPECT_TRUE(program.StillRunning());
}

}  // namespace
}  // namespace host
