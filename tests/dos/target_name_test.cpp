#include "dos/target_name.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/dos_text.h"

namespace {

struct NameCase {
  std::string argument;
  std::string target;
};

TEST(BuildTargetName, FollowsTheExtensionCaseAndLengthRules) {
  const NameCase cases[] = {
      {"prog", "PROG.EXE"},
      {"prog.com", "PROG.EXE"},
      {"prog.", "PROG.EXE"},
      {"..\\tools\\prog", "..\\TOOLS\\PROG.EXE"},
      {"c:\\my.dir\\prog", "C:\\MY.DIR\\PROG.EXE"},
      {"c:\\my.dir\\prog.bak", "C:\\MY.DIR\\PROG.EXE"},
      // "/" separates directories too on this host.
      {"sub.d/prog", "SUB.D/PROG.EXE"},
      {"../prog", "../PROG.EXE"},
      {"./prog", "./PROG.EXE"},
      {"/usr/local/bin/huepatch", "/USR/LOCAL/BIN/HUEPATCH.EXE"},
      {"a.b.c", "A.B.EXE"},
      // A colon separates nothing for the extension.
      {"x.y:z", "X.EXE"},
      // Non-ASCII names act on characters: ü becomes Ü, other letters stay.
      {"m\xC3\xBCller", "M\xC3\x9CLLER.EXE"},
      {"\xC3\xA9t\xC3\xA9.txt", "\xC3\x89T\xC3\x89.EXE"},
      {"na\xC3\xAFve", "NAIVE.EXE"},
      // A byte that is not UTF-8 is one character and is kept.
      {"bad\xFFname", "BAD\xFFNAME.EXE"},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(dos::BuildTargetName(c.argument), c.target) << c.argument;
}

TEST(BuildTargetName, CutsAfterAppendingTheExtension) {
  const std::string name76(76, 'a');
  const std::string target = dos::BuildTargetName(name76);
  EXPECT_EQ(target, std::string(76, 'A') + ".EX");
  EXPECT_EQ(target.size(), 79u);

  // The cut counts characters: 76 two-byte characters keep all 76 and ".EX".
  std::string wide;
  for (int i = 0; i < 76; ++i) wide += "\xC3\xBC";
  const std::string wide_target = dos::BuildTargetName(wide);
  EXPECT_EQ(dos::SplitChars(wide_target).size(), 79u);
  EXPECT_EQ(wide_target.substr(wide_target.size() - 3), ".EX");
  EXPECT_EQ(wide_target.substr(0, 2), "\xC3\x9C");

  EXPECT_EQ(dos::BuildTargetName(std::string(100, 'b') + ".c"), std::string(79, 'B'));
}

// The name that opens the file follows the same rules but is never cut.
TEST(BuildOpenName, IsTargetNameUncut) {
  const std::string dir(74, 'd');
  EXPECT_EQ(dos::BuildTargetName(dir + "/progtest"), std::string(74, 'D') + "/PROG");
  EXPECT_EQ(dos::BuildOpenName(dir + "/progtest"), std::string(74, 'D') + "/PROGTEST.EXE");
  EXPECT_EQ(dos::BuildOpenName("sub.d/prog.com"), "SUB.D/PROG.EXE");
  EXPECT_EQ(dos::BuildOpenName(std::string(300, 'a')), std::string(300, 'A') + ".EXE");
}

TEST(BuildTargetName, LooksOnlySixtyFourCharactersBehindThePointForASeparator) {
  // A separator further than 64 characters behind the last point does not stop the
  // extension from being replaced.
  const std::string far = "a." + std::string(64, 'x') + "/b";
  EXPECT_EQ(dos::BuildTargetName(far), "A.EXE");
  const std::string near = "a." + std::string(63, 'x') + "/b";
  EXPECT_EQ(dos::BuildTargetName(near), "A." + std::string(63, 'X') + "/B.EXE");
}

// A name opened as typed draws no line of its own; another spelling does, so that the user
// learns which file was taken.
TEST(OpensAsTyped, OnlyTheSameComponentsOrTheAddedExtensionAreTheNameTyped) {
  struct Case {
    const char* argument;
    const char* opened;
    bool as_typed;
  };
  const Case cases[] = {
      {"prog", "prog", true},
      {"prog", "prog.exe", true},
      {"prog", "prog.EXE", true},
      {"sub\\prog", "sub/prog", true},
      {"./sub//prog", "./sub/prog", true},
      {"/abs/prog.exe", "/abs/prog.exe", true},
      {"pub/prog", "pub/Prog.Exe", false},  // another user's name won over the one meant
      {"pub/prog", "Pub/prog", false},
      {"PROG", "prog", false},
      {"prog.exe", "prog", false},
      {"prog.com", "prog.exe", false},
      {"prog", "prog.exe.exe", false},
      {"/abs/prog", "abs/prog", false},
      {"prog", "sub/prog", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::OpensAsTyped(c.argument, c.opened), c.as_typed)
        << c.argument << " opened as " << c.opened;
  }
}

}  // namespace
