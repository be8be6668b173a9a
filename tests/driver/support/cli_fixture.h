#pragma once
// The built tool run as a user runs it without a terminal (RunBinary), in a directory of its
// own with the files a test writes there.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colors/config_area.h"
#include "run_binary.h"

namespace testsupport {

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/huepatch-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    chmod(dir_.c_str(), 0777);  // reachable for the unprivileged runs too
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void WriteFile(const std::string& name, const std::string& bytes, mode_t mode = 0666) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    chmod((dir_ / name).c_str(), mode);
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // The unprivileged user runs a copy inside the test's own directory: the build tree may lie
  // in a directory that user cannot enter.
  RunResult Run(std::vector<std::string> args, bool as_nobody = false, std::string input = {}) {
    std::string binary = HUEPATCH_BINARY;
    if (as_nobody) {
      binary = (dir_ / "huepatch-copy").string();
      std::filesystem::copy_file(HUEPATCH_BINARY, binary,
                                 std::filesystem::copy_options::overwrite_existing);
      chmod(binary.c_str(), 0755);
    }
    args.insert(args.begin(), binary);
    return RunBinary(args,
                     {.cwd = dir_.string(), .as_nobody = as_nobody, .input = std::move(input)});
  }

  static std::string Id() { return std::string(colors::OwnColorsBlockId()); }

  std::filesystem::path dir_;
};

}  // namespace testsupport
