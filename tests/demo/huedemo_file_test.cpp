// The built demo program, as a file and as a process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colors/config_area.h"
#include "demo/demo_area.h"

namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HuedemoFile, HoldsItsConfigAreaOnceWithItsOwnColours) {
  const std::string file = ReadFile(HUEDEMO_BINARY);
  ASSERT_FALSE(file.empty());
  // The key comes from the area itself: this test writes no second copy of it.
  const std::string_view id = colors::OwnColorsBlockId();
  ASSERT_EQ(id.size(), colors::kIdLength);

  std::vector<std::size_t> found;
  for (std::size_t at = file.find(id); at != std::string::npos; at = file.find(id, at + 1))
    found.push_back(at);
  ASSERT_EQ(found.size(), 1u);

  const std::size_t at = found[0];
  ASSERT_GE(at, 1u);
  ASSERT_LE(at + colors::kIdLength + colors::kColorsBlockSize, file.size());
  EXPECT_EQ(static_cast<std::uint8_t>(file[at - 1]), colors::kIdLength);
  const colors::ColorsView own = demo::DemoColorsBlock();
  EXPECT_TRUE(
      std::equal(own.begin(), own.end(),
                 reinterpret_cast<const std::uint8_t*>(file.data() + at + colors::kIdLength)));
}

struct ProcessResult {
  int status = -1;
  std::string output;
};

ProcessResult RunShell(const std::string& command) {
  ProcessResult run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[256];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

TEST(HuedemoProcess, WithoutAUsableTerminalSaysWhyAndEndsWithOne) {
  const std::string program = std::string("'") + HUEDEMO_BINARY + "'";
  struct Case {
    const char* name;
    std::string command;
    const char* cause;
  };
  const Case cases[] = {
      // A new session has no controlling terminal; only standard error reaches the pipe.
      {"no terminal", "setsid -w env TERM=xterm " + program + " </dev/null 2>&1 >/dev/null",
       "No controlling terminal"},
      // script gives it a pseudo-terminal, of a type that cannot place the cursor.
      {"dumb", "TERM=dumb script -qec " + program + " /dev/null </dev/null", "TERM=dumb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = RunShell(c.command);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.rfind("huedemo: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find(c.cause), std::string::npos) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  }
}

}  // namespace
