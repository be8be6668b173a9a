// The whole job as a user does it: the tool on target files in an 80x25 pseudo-terminal read
// through a terminal emulator, and the files on disk afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "e2e/huepatch_session.h"
#include "support/test_names.h"

namespace e2e {
namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;

// The whole job's runs: the tool on target.exe in a fresh directory.
class ColorsJob : public EndToEnd {};

// Colours of the tool's own windows as delivered.
constexpr std::uint8_t kInterior = 0x1E, kFrame = 0x13, kCurrentField = 0x31;
constexpr FieldPos kInteriorBlank{6, 8};  // the empty interior row of the colors screen

// The design's screen, on a terminal just too narrow for the preview beside it, as the same
// screen is drawn in-process (tests/screens): the single-line frame in pair 2 (f), the headers
// and labels in their own attributes (c), the prompts and fields in theirs (y), the current
// field apart (C), the shadow (s) on the chart's frame line; below, the chart's double-line
// frame with its shadow, each of its cells in the attribute it names (#, checked below one
// by one). The cursor waits on field 1's first digit.
TEST_F(ColorsJob, FirstScreenAsDrawn) {
  launch_.terminal.columns = 79;
  Start();
  const AttrLegend legend{
      {kFrame, 'f'}, {kInterior, 'y'}, {0x1B, 'c'}, {kCurrentField, 'C'}, {0x08, 's'}};
  EXPECT_EQ(GoldenRows(session_, 2, 3, 36, 13, legend),
            "                                   \n"
            "                                   \n"
            "  ┌──── Set TARGET Colors ────┐    \n"
            "  fffffyyyyyyyyyyyyyyyyyyyfffff    \n"
            "  │                 Color Mono│    \n"
            "  fyyyyyyyyyyyyyyyyccccccyccccfss  \n"
            "  │ Main Screen Text  80   81 │    \n"
            "  fyyyyyyyyyyyyyyyyyyyCCyyyyyyfss  \n"
            "  │ Status Line       86   87 │    \n"
            "  fycccccccccccyyyyyyyyyyyyyyyfss  \n"
            "  │                           │    \n"
            "  fyyyyyyyyyyyyyyyyyyyyyyyyyyyfss  \n"
            "  │ Window Text       B2   B3 │    \n"
            "  fycccccccccccyyyyyyyyyyyyyyyfss  \n"
            "  │ Window Highlight  B4   B5 │    \n"
            "  fyccccccccccccccccyyyyyyyyyyfss  \n"
            "  │ Window Border     B6   B7 │    \n"
            "  fycccccccccccccyyyyyyyyyyyyyfss  \n"
            "  └<^Enter>Accepts, <ESC>Exits┘    \n"
            "  fcccccccccccccccccccccccccccfss  \n"
            "═══════════════════════════════════\n"
            "ffffsssssssssssssssssssssssssssssff\n");
  EXPECT_EQ(session_.RowText(12), "   └<^Enter>Accepts, <ESC>Exits┘") << "nothing beside it";
  AttrLegend chart{{kFrame, 'f'}, {0x08, 's'}};
  for (unsigned attribute = 0; attribute < 0x80; ++attribute) {
    chart.emplace(static_cast<std::uint8_t>(attribute), '#');
  }
  EXPECT_EQ(GoldenRows(session_, 1, 13, 53, 23, chart),
            "╒═════════════════════════════════════════════════╕  \n"
            "fffffsssssssssssssssssssssssssssssfffffffffffffffff  \n"
            "│ 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F │  \n"
            "f########################sss######################fss\n"
            "│ 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F │  \n"
            "f#########fff#####################################fss\n"
            "│ 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F │  \n"
            "f#################################################fss\n"
            "│ 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F │  \n"
            "f#################################################fss\n"
            "│ 40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F │  \n"
            "f#################################################fss\n"
            "│ 50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F │  \n"
            "f#################################################fss\n"
            "│ 60 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F │  \n"
            "f#################################################fss\n"
            "│ 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F │  \n"
            "f#################################################fss\n"
            "╘═════════════════════════════════════════════════╛  \n"
            "fffffffffffffffffffffffffffffffffffffffffffffffffffss\n"
            "                                                     \n"
            "  sssssssssssssssssssssssssssssssssssssssssssssssssss\n");
  // Each chart cell " NN" in attribute NN (the last one's trailing blank too).
  for (unsigned attribute = 0; attribute < 0x80; ++attribute) {
    const int x = 2 + 3 * static_cast<int>(attribute % 16),
              y = 14 + static_cast<int>(attribute / 16);
    for (int dx = 0; dx < (attribute % 16 == 15 ? 4 : 3); ++dx) {
      EXPECT_TRUE(HasAttribute(session_.Cell(x + dx, y), static_cast<std::uint8_t>(attribute)))
          << std::hex << attribute << " at " << std::dec << x + dx << "," << y;
    }
  }
  EXPECT_EQ(session_.CursorX(), kFields[0].x);
  EXPECT_EQ(session_.CursorY(), kFields[0].y);
  session_.Send("\x1b");
  EXPECT_EQ(End().code, 0);
}

TEST_F(ColorsJob, AcceptWritesExactlyTheEditedBytes) {
  Start();
  session_.Send("4a");  // field 1 (block byte 0), then on to field 2
  ASSERT_TRUE(WaitForCursor(session_, kFields[1]));
  session_.Send("\t70");  // field 3 (block byte 6), then on to field 4
  ASSERT_TRUE(WaitForCursor(session_, kFields[3]));
  session_.Send("\x1b[13;5u");
  const ExitStatus status = End();
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(session_.RowText(2), std::string(kName) + " updated successfully");
  Bytes expected = target_.With(0, 0x4A);
  expected[target_.BlockOffset() + 6] = 0x70;
  EXPECT_EQ(ReadFile(target_.Path()), expected);
  ExpectTerminalGivenBack(session_);
}

TEST_F(ColorsJob, EscLeavesTheFileAsItWas) {
  const timespec old_times[2] = {{1'000'000'000, 123'456'789}, {1'000'000'000, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, target_.Path().c_str(), old_times, 0), 0);
  Start();
  session_.Send("4a");  // stored into the buffer on leaving field 1, but never written
  ASSERT_TRUE(WaitForCursor(session_, kFields[1]));
  session_.Send("\x1b");
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(session_.RowText(2), std::string(kName) + " not updated");
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
  const struct stat st = StatOf(target_.Path());
  EXPECT_EQ(st.st_mtim.tv_sec, old_times[1].tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, old_times[1].tv_nsec);
  ExpectTerminalGivenBack(session_);
}

// With the ID twice, the backward search decides: in 4096-byte chunks from the end, the first
// chunk holding one wins, and within a chunk the earlier one.
struct TwoAreasCase {
  const char* name;
  std::size_t gap;  // bytes between the first area's end and the second ID
  bool later_found;
};
class TwoAreas : public EndToEnd, public ::testing::WithParamInterface<TwoAreasCase> {};

TEST_P(TwoAreas, PatchesTheOneTheSearchFinds) {
  const TwoAreasCase& c = GetParam();
  colors::ColorsBlock later = FixtureBlock();
  for (std::uint8_t& byte : later) byte = static_cast<std::uint8_t>(byte + 0x20);
  const Layout usual;
  Bytes file = TargetBytes(Layout(usual.head, c.gap));
  const std::size_t first_block = usual.head + colors::kIdLength;
  const std::size_t later_block = file.size() + colors::kIdLength;
  const Bytes second = TargetBytes(Layout(0, usual.tail, later));
  file.insert(file.end(), second.begin(), second.end());
  ASSERT_EQ(file.size() > 4096, c.later_found) << "the case's layout";

  target_.Write(file);
  Start();
  // Field 1 shows the found block's byte 0.
  EXPECT_EQ(TextAt(session_, kFields[0].x, kFields[0].y, 2), c.later_found ? "A0" : "80");
  session_.Send("4a");
  ASSERT_TRUE(WaitForCursor(session_, kFields[1]));
  session_.Send("\n");
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(session_.RowText(2), std::string(kName) + " updated successfully");
  file[c.later_found ? later_block : first_block] = 0x4A;
  EXPECT_EQ(ReadFile(target_.Path()), file);
}

INSTANTIATE_TEST_SUITE_P(Layouts, TwoAreas,
                         ::testing::Values(TwoAreasCase{"InOneChunk", 100, false},
                                           TwoAreasCase{"FarApart", 5000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal too small for the windows: one line, exit code 1, nothing drawn, the file
// untouched. The entry screen is built first, so below its 32x12 its own failure is the
// line; from there up to the chart's 51x22, the chart's.
struct SizeCase {
  const char* name;
  int columns, rows;
  const char* line;
};
constexpr const char* kEntryScreenFails = "Error initializing entry screen: 8100";
constexpr const char* kChartFails =
    "Screen too small: HUEPATCH needs at least 51 columns and 22 rows";

class TooSmall : public EndToEnd, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(TooSmall, SaysSoAndLeavesTheFile) {
  const struct stat before = StatOf(target_.Path());
  launch_.terminal.columns = GetParam().columns;
  launch_.terminal.rows = GetParam().rows;
  Launch();
  const ExitStatus status = End();
  EXPECT_EQ(status.code, 1);
  // The line ends in LF, to which the terminal adds its CR.
  EXPECT_EQ(session_.Output(), std::string(GetParam().line) + "\r\n") << "one line, nothing drawn";
  EXPECT_FALSE(session_.AltScreen());
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
  EXPECT_EQ(StatOf(target_.Path()).st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(StatOf(target_.Path()).st_mtim.tv_sec, before.st_mtim.tv_sec);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooSmall,
                         ::testing::Values(SizeCase{"Tiny20x8", 20, 8, kEntryScreenFails},
                                           SizeCase{"Columns31", 31, 25, kEntryScreenFails},
                                           SizeCase{"Rows11", 80, 11, kEntryScreenFails},
                                           SizeCase{"EntryScreenExactly32x12", 32, 12, kChartFails},
                                           SizeCase{"Columns40", 40, 15, kChartFails},
                                           SizeCase{"Columns50", 50, 25, kChartFails},
                                           SizeCase{"Rows21", 80, 21, kChartFails}),
                         [](const auto& info) { return std::string(info.param.name); });

// The tool patches its own running executable; the new colours show from its next start.
TEST_F(ColorsJob, PatchesItsOwnRunningExecutable) {
  testsupport::TempDir tool_dir;
  ASSERT_TRUE(tool_dir.Ok());
  const std::string tool = tool_dir.Sub("huepatch");
  ASSERT_TRUE(fs::copy_file(HUEPATCH_BINARY, tool));
  fs::permissions(tool, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const Bytes original = ReadFile(tool);
  const std::string_view id = colors::OwnColorsBlockId();
  const auto at = std::search(original.begin(), original.end(), id.begin(), id.end());
  ASSERT_NE(at, original.end());
  const auto block = static_cast<std::size_t>(at - original.begin()) + id.size();
  ASSERT_EQ(original[block], kInterior) << "field 1 as delivered";
  const mode_t mode = StatOf(tool).st_mode;

  {
    ProgramRun run;
    PtySession& self = run.Session();
    Command self_on_self = Huepatch(tool_dir.Path(), "huepatch");
    self_on_self.binary = "./huepatch";
    ASSERT_TRUE(run.Start(self_on_self));
    ASSERT_TRUE(run.WaitForScreen()) << self.ScreenText();
    EXPECT_NE(self.RowText(4).find(" Set HUEPATCH Colors "), std::string::npos);
    self.Send("4a");  // Main Screen Text: light green on red
    ASSERT_TRUE(WaitForCursor(self, kFields[1]));
    EXPECT_EQ(TextAt(self, kFields[0].x, kFields[0].y, 2), "4A");
    EXPECT_TRUE(HasAttribute(self.Cell(kInteriorBlank.x, kInteriorBlank.y), kInterior))
        << "the running program keeps its colours";
    self.Send("\x1b[27;5;13~");
    const ExitStatus status = run.WaitEnd();
    ASSERT_TRUE(status.ended);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(self.RowText(2), "HUEPATCH.EXE updated successfully");
  }
  Bytes expected = original;
  expected[block] = 0x4A;
  EXPECT_TRUE(ReadFile(tool) == expected) << "only byte 0 of the block changed";
  EXPECT_EQ(StatOf(tool).st_mode, mode);
  EXPECT_EQ(testsupport::Entries(tool_dir.Path()), std::set<std::string>{"huepatch"})
      << "no temp file left";

  // Its next start paints the windows' interior in the new colours.
  launch_.binary = tool;
  Start();
  EXPECT_TRUE(HasAttribute(session_.Cell(kInteriorBlank.x, kInteriorBlank.y), 0x4A));
  EXPECT_TRUE(HasAttribute(session_.Cell(4, 4), kFrame)) << "the other pairs as they were";
  session_.Send("\x1b");
  EXPECT_EQ(End().code, 0);
  EXPECT_EQ(ReadFile(target_.Path()), target_.Original());
}

}  // namespace
}  // namespace e2e
