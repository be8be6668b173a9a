// The journal's rules, pure: a record's line and back, what a reader passes over, the times,
// the folder, the history's lines and what an undo would write.
#include "driver/journal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/memory_journal.h"

namespace driver {

namespace {

using Kind = JournalRecord::Kind;

colors::ColorsBlock Block(std::uint8_t first) {
  colors::ColorsBlock block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(first + i);
  return block;
}

JournalRecord Write(std::string name, std::uint8_t before, std::uint8_t after,
                    std::string made_by = "--set", std::int64_t seconds = 1767441600) {
  return {Kind::Write,     {seconds, 3600}, std::move(made_by),
          std::move(name), Block(before),   Block(after)};
}

TEST(JournalRecordLine, ComesBackAsItWasWhateverTheName) {
  JournalRecord withdrawal = Write("/p", 0, 1);
  withdrawal.kind = Kind::Withdrawal;
  const JournalRecord records[] = {
      Write("/usr/bin/editor", 0x00, 0xC2, "screen", 0),
      Write("/home/ann/my programs/ed it", 0xFF, 0x10, "--from,--set"),
      Write("/tmp/line\nfeed\ttab\r%25percent\x7f\x01", 1, 2, "--undo"),
      Write("/tmp/\xc3\xbc"
            "ber/\xff\xfe",
            3, 4, "--load"),
      {Kind::Write, {4102444800, -43200}, "--fix", "/x", Block(9), Block(9)},
      withdrawal,
  };
  std::string journal;
  for (const JournalRecord& record : records) {
    const std::string line = FormatRecord(record);
    SCOPED_TRACE(line);
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
    EXPECT_LT(line.size(), kJournalRecordBytes);
    const JournalParse parsed = ParseJournal(line);
    EXPECT_EQ(parsed.damaged, 0u);
    ASSERT_EQ(parsed.records.size(), 1u);
    EXPECT_EQ(parsed.records[0], record);
    journal += line;
  }
  const JournalParse all = ParseJournal(journal);
  EXPECT_EQ(all.damaged, 0u);
  EXPECT_EQ(all.records, std::vector<JournalRecord>(std::begin(records), std::end(records)));
}

// A line that is not exactly as FormatRecord writes it is passed over and counted; the records
// around it stand.
TEST(JournalRecordLine, ADamagedLineIsPassedOverAndCounted) {
  const std::string good = FormatRecord(Write("/p", 0x10, 0x20));
  const std::string body = good.substr(0, good.size() - 1);
  std::string flipped = good;
  flipped[40] ^= 0x01;
  std::string other_sum = good;
  other_sum[other_sum.size() - 2] = other_sum[other_sum.size() - 2] == '0' ? '1' : '0';
  const std::string cases[] = {
      flipped,    // one bit changed: the checksum fails
      other_sum,  // the fields sound, the checksum not theirs
      "garbage\n",
      std::string(5000, 'x') + "\n",
      "huepatch-journal-2" + good.substr(18),  // a later form
      body + " extra\n",                       // a field too many
      good.substr(0, good.find(" w ")) + " q" + good.substr(good.find(" w ") + 2),
      std::string("\0\0\0\n", 4),
  };
  for (const std::string& damaged : cases) {
    SCOPED_TRACE(damaged.substr(0, 60));
    const JournalParse parsed = ParseJournal(good + damaged + good);
    EXPECT_EQ(parsed.damaged, 1u);
    EXPECT_EQ(parsed.records.size(), 2u);
  }
  // An empty line holds no record to lose: runs appending at once leave one where a run took
  // another's record, still being written, for one a crash cut short.
  const JournalParse empty = ParseJournal(good + "\n\n" + good);
  EXPECT_EQ(empty.damaged, 0u);
  EXPECT_EQ(empty.records.size(), 2u);
  // A last line without its LF is one a write left unfinished.
  const JournalParse torn = ParseJournal(good + body);
  EXPECT_EQ(torn.damaged, 1u);
  EXPECT_EQ(torn.records.size(), 1u);
}

// Fields that are well formed as text but wrong as values, each with a checksum that fits,
// as a hostile journal would carry them: none is taken.
TEST(JournalRecordLine, AFieldOutOfItsRangeIsDamageEvenWithItsChecksum) {
  const std::string fields[] = {
      "w -5 +0 --set",                       // before the epoch
      "w 99999999999999999999999 +0 --set",  // past any 64-bit time
      "w 5 +999999 --set",                   // an offset no place has
      "w 5 0x10 --set",
      "w 5 +0 --SET",  // what made it: lower-case option names only
      "w 5 +0 " + std::string(65, 's'),
  };
  const std::string blocks = " " + std::string(124, '0') + " " + std::string(124, 'F') + " ";
  const auto line = [](const std::string& without_sum) {
    // FNV-1a as the journal sums its lines.
    std::uint32_t hash = 2166136261u;
    for (const char c : without_sum) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08X", hash);
    return without_sum + " " + sum + "\n";
  };
  // The checksum as computed here is the journal's own: a sound line passes.
  ASSERT_EQ(ParseJournal(line("huepatch-journal-1 w 5 +0 --set" + blocks + "/p")).records.size(),
            1u);
  for (const std::string& f : fields) {
    SCOPED_TRACE(f);
    EXPECT_EQ(ParseJournal(line("huepatch-journal-1 " + f + blocks + "/p")).damaged, 1u);
  }
  const std::string names[] = {"p", "", "/a%00b", "/a%41", "/a%2", "/a%zz", "/a\x01"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ParseJournal(line("huepatch-journal-1 w 5 +0 --set" + blocks + name)).damaged, 1u);
  }
  const std::string short_block = " " + std::string(122, '0') + " " + std::string(124, 'F') + " ";
  EXPECT_EQ(ParseJournal(line("huepatch-journal-1 w 5 +0 --set" + short_block + "/p")).damaged, 1u);
  const std::string not_hex = " " + std::string(124, 'g') + " " + std::string(124, 'F') + " ";
  EXPECT_EQ(ParseJournal(line("huepatch-journal-1 w 5 +0 --set" + not_hex + "/p")).damaged, 1u);
}

// Whatever the bytes, the reader ends, and takes only whole records.
TEST(JournalRecordLine, AnyBytesAreReadWithoutHarm) {
  std::string journal;
  for (int i = 0; i < 20; ++i) journal += FormatRecord(Write("/p" + std::to_string(i), 1, 2));
  std::mt19937 random(26);
  for (int round = 0; round < 3000; ++round) {
    std::string spoilt = journal;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int c = 0; c < changes; ++c) {
      const std::size_t at = random() % spoilt.size();
      switch (random() % 3) {
        case 0:
          spoilt[at] = static_cast<char>(random());
          break;
        case 1:
          spoilt.erase(at, random() % 400);
          break;
        default:
          spoilt.insert(at, std::string(random() % 40, static_cast<char>(random())));
      }
    }
    const JournalParse parsed = ParseJournal(spoilt);
    EXPECT_LE(parsed.records.size(), 20u);
    for (const JournalRecord& record : parsed.records) {
      EXPECT_TRUE(record.name.starts_with("/p")) << record.name;
    }
  }
}

TEST(JournalTime, IsTheLocalTimeItWasRecordedIn) {
  const struct {
    dos::WallTime time;
    const char* shown;
  } cases[] = {
      {{0, 0}, "1970-01-01T00:00:00+00:00"},
      {{1767441600, 3600}, "2026-01-03T13:00:00+01:00"},
      {{1709251199, 0}, "2024-02-29T23:59:59+00:00"},
      {{1709251199, -16200}, "2024-02-29T19:29:59-04:30"},
      {{951782400, 19800}, "2000-02-29T05:30:00+05:30"},
      {{4102444800, 0}, "2100-01-01T00:00:00+00:00"},
      {{1767441600, -43200}, "2026-01-03T00:00:00-12:00"},
      {{0, -3600}, "1969-12-31T23:00:00-01:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTime(c.time), c.shown) << c.time.seconds;
}

TEST(JournalFolderRule, TakesTheStateHomeThenTheHome) {
  const struct {
    const char* state;
    const char* home;
    const char* folder;
  } cases[] = {
      {"/s", "/h", "/s/huepatch"},
      {"", "/home/ann", "/home/ann/.local/state/huepatch"},
      {"relative/state", "/home/ann/", "/home/ann/.local/state/huepatch"},  // XDG: ignored
      {"", "/", "/.local/state/huepatch"},
      {"", "", ""},
      {"", "home", ""},
      // The names a line shows, without doubled slashes.
      {"/s/", "/h", "/s/huepatch"},
      {"/s//", "/h", "/s/huepatch"},
      {"/", "/h", "/huepatch"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JournalFolder(c.state, c.home), c.folder) << c.state << " " << c.home;
  }
}

TEST(JournalWrites, AreTheFilesOwnWithTheFailedOnesTakenBack) {
  JournalRecord failed = Write("/p", 0x20, 0x30);
  failed.kind = Kind::Withdrawal;
  const std::vector<JournalRecord> records = {
      Write("/p", 0x10, 0x20),
      Write("/other", 0x10, 0x20),
      Write("/p", 0x20, 0x30),
      Write("/pp", 0x10, 0x20),
      failed,
      // A withdrawal with no write of its blocks before it takes nothing back.
      [] {
        JournalRecord stray = Write("/p", 0x55, 0x66);
        stray.kind = Kind::Withdrawal;
        return stray;
      }(),
  };
  EXPECT_EQ(WritesOf(records, "/p"), std::vector<JournalRecord>{records[0]});
  EXPECT_EQ(WritesOf(records, "/other"), std::vector<JournalRecord>{records[1]});
  EXPECT_TRUE(WritesOf(records, "/q").empty());
}

TEST(JournalHistory, GivesEachLookNewestFirstAsSetOptions) {
  const std::string found =
      "--set 'Main Screen Text=10/11' --set 'Status Line=16/17' "
      "--set 'Window Text=42/43' --set 'Window Highlight=44/45' "
      "--set 'Window Border=46/47'";
  EXPECT_EQ(SetOptionsOf(Block(0x10)), found);
  const std::vector<JournalRecord> writes = {
      Write("/p", 0x10, 0x20, "screen", 1767441600),
      Write("/p", 0x20, 0x30, "--set", 1767441660),
      // Changed by other means in between: the look found before this write is a look too.
      Write("/p", 0x40, 0x10, "--undo", 1767441720),
  };
  const std::vector<std::string> lines = HistoryLines(writes);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "2026-01-03T13:02:00+01:00 --undo " + SetOptionsOf(Block(0x10)));
  EXPECT_EQ(lines[1], "2026-01-03T13:02:00+01:00 found " + SetOptionsOf(Block(0x40)));
  EXPECT_EQ(lines[2], "2026-01-03T13:01:00+01:00 --set " + SetOptionsOf(Block(0x30)));
  EXPECT_EQ(lines[3], "2026-01-03T13:00:00+01:00 screen " + SetOptionsOf(Block(0x20)));
  EXPECT_EQ(lines[4], "2026-01-03T13:00:00+01:00 found " + found);
  EXPECT_TRUE(HistoryLines({}).empty());
}

TEST(JournalUndo, WritesTheBlockBeforeTheLastWriteOnlyOverWhatItLeft) {
  const std::vector<JournalRecord> writes = {Write("/p", 0x10, 0x20),
                                             Write("/p", 0x20, 0x30, "screen", 1767441660)};
  const UndoPlan undo = PlanUndo(writes, Block(0x30));
  ASSERT_TRUE(undo.block.has_value());
  EXPECT_EQ(*undo.block, Block(0x20));
  EXPECT_EQ(undo.reason, "");

  const UndoPlan changed = PlanUndo(writes, Block(0x40));
  EXPECT_FALSE(changed.block.has_value());
  EXPECT_EQ(changed.reason,
            "The file no longer holds what its last recorded write (2026-01-03T13:01:00+01:00, "
            "screen) left; undoing that write would lose what came since");

  const UndoPlan none = PlanUndo({}, Block(0x30));
  EXPECT_FALSE(none.block.has_value());
  EXPECT_EQ(none.reason, "No write of the file is in the journal");
}

// A recorded write whose block from before is what the file holds changed nothing that an
// undo could take back: one that never reached the file (the run killed after its record),
// or one that wrote what was there. The undo looks past it to the write before.
TEST(JournalUndo, LooksPastWritesThatLeftTheFileAsItWas) {
  const JournalRecord first = Write("/p", 0x10, 0x20, "screen", 1767441600);
  const struct {
    const char* what;
    std::vector<JournalRecord> writes;
    std::uint8_t now;
    std::optional<std::uint8_t> undone;
    std::string reason;
  } cases[] = {
      {"a write that never reached the file", {first, Write("/p", 0x20, 0x30)}, 0x20, 0x10, {}},
      {"a write of what was there", {first, Write("/p", 0x20, 0x20)}, 0x20, 0x10, {}},
      {"several of them",
       {first, Write("/p", 0x20, 0x20), Write("/p", 0x20, 0x30), Write("/p", 0x20, 0x20)},
       0x20,
       0x10,
       {}},
      {"an undo, undone again", {first, Write("/p", 0x20, 0x10, "--undo")}, 0x10, 0x20, {}},
      {"the write before left something else",
       {first, Write("/p", 0x40, 0x30, "--set", 1767441660)},
       0x40,
       std::nullopt,
       "The file no longer holds what its last recorded write (2026-01-03T13:00:00+01:00, "
       "screen) left; undoing that write would lose what came since"},
      {"none changed the file",
       {Write("/p", 0x20, 0x20), Write("/p", 0x20, 0x30)},
       0x20,
       std::nullopt,
       "No recorded write of the file changed what it holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const UndoPlan plan = PlanUndo(c.writes, Block(c.now));
    EXPECT_EQ(plan.reason, c.reason);
    ASSERT_EQ(plan.block.has_value(), c.undone.has_value());
    if (c.undone) {
      EXPECT_EQ(*plan.block, Block(*c.undone));
    }
  }
}

}  // namespace
}  // namespace driver
