#pragma once
// The built tool run as a user runs it without a terminal (the end-to-end launcher with no
// controlling terminal), in a directory of its own with the files a test writes there.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colors/config_area.h"
#include "e2e/launch.h"
#include "support/temp_dir.h"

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

  // The unprivileged user runs a copy from a folder of its own: the build tree may lie in a
  // directory that user cannot enter.
  e2e::ProgramRun Run(std::vector<std::string> args, bool as_nobody = false,
                      std::string input = {}) {
    e2e::Command command;
    command.arguments = std::move(args);
    command.dir = dir_.string();
    command.no_terminal = true;
    command.input = std::move(input);
    if (as_nobody) command = e2e::Unprivileged(std::move(command), bin_.Path());
    return e2e::ProgramRun::ToEnd(command);
  }

  static std::string Id() { return std::string(colors::OwnColorsBlockId()); }

  std::filesystem::path dir_;
  testsupport::TempDir bin_;  // the copy the unprivileged user runs
};

}  // namespace testsupport
