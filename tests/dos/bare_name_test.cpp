/*
 * Checks the stem taken from a target name: what follows the last backslash, slash or colon, ended
 * at its first point; 70 letters come back as 64, and ".EXE" gives an empty stem.
 */
#include "dos/bare_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BareName, TakesTheLastComponentUpToItsFirstPoint) {
  const struct {
    std::string target;
    std::string bare;
  } cases[] = {
      {"C:\\TOOLS\\EDITOR.EXE", "EDITOR"},
      {"C:\\MY.DIR\\PROG.EXE", "PROG"},
      {"A.B.EXE", "A"},
      {"C:PROG.EXE", "PROG"},
      {"SUB.D/PROG.EXE", "PROG"},
      {"../TOOLS/DEMO.EXE", "DEMO"},
      {"M\xC3\x9CLLER.EXE", "M\xC3\x9CLLER"},
      {".EXE", ""},
      {std::string(70, 'X'), std::string(64, 'X')},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::BareName(c.target), c.bare) << c.target;
}

}  // namespace
