#include "driver/journal.h"

#include <algorithm>
#include <charconv>

#include "driver/messages.h"
#include "term/hex_digits.h"

namespace driver {
namespace {

// Every line begins with its form's tag, so that a later form can be told apart.
constexpr std::string_view kTag = "huepatch-journal-1";
constexpr std::size_t kFields = 9;  // tag, kind, seconds, offset, made by, before, after, name, sum
constexpr std::int32_t kMostOffset = 26 * 3600;
constexpr std::size_t kMostMadeBy = 64;

// FNV-1a: a torn or bit-flipped line fails it; it guards against accidents, not attacks.
std::uint32_t Checksum(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (const char c : text) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::string HexOfSum(std::uint32_t sum) {
  std::string text;
  for (int shift = 28; shift >= 0; shift -= 4) text += term::kHexDigits[(sum >> shift) & 0xF];
  return text;
}

std::string HexOfBlock(const colors::ColorsBlock& block) {
  std::string text;
  for (const std::uint8_t byte : block) text += term::TwoHexDigits(byte);
  return text;
}

std::optional<colors::ColorsBlock> BlockOfHex(std::string_view text) {
  if (text.size() != 2 * colors::kColorsBlockSize) return std::nullopt;
  colors::ColorsBlock block{};
  for (std::size_t i = 0; i < block.size(); ++i) {
    const std::optional<std::uint8_t> byte = term::ByteOfTwoHexDigits(text.substr(2 * i, 2));
    if (!byte) return std::nullopt;
    block[i] = *byte;
  }
  return block;
}

// A name may hold any byte but NUL: blanks, controls and "%" are written as %XX, so that the
// line stays one line of blank-separated fields.
bool Escaped(std::uint8_t byte) {
  return byte <= 0x20 || byte == 0x7F || byte == '%';
}

std::string EscapedName(std::string_view name) {
  std::string text;
  for (const char c : name) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (Escaped(byte)) {
      text += '%';
      text += term::TwoHexDigits(byte);
    } else {
      text += c;
    }
  }
  return text;
}

std::optional<std::string> NameOfEscaped(std::string_view text) {
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte != '%') {
      if (Escaped(byte)) return std::nullopt;
      name += text[i];
      continue;
    }
    const std::optional<std::uint8_t> escaped = term::ByteOfTwoHexDigits(text.substr(i + 1, 2));
    if (!escaped || *escaped == 0 || !Escaped(*escaped)) return std::nullopt;
    name += static_cast<char>(*escaped);
    i += 2;
  }
  if (!name.starts_with('/')) return std::nullopt;
  return name;
}

bool MadeByWord(std::string_view word) {
  if (word.empty() || word.size() > kMostMadeBy) return false;
  return std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == ',';
  });
}

template <typename Number>
std::optional<Number> NumberOf(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (fields.size() <= kFields) {
    const std::size_t blank = std::min(line.find(' '), line.size());
    fields.push_back(line.substr(0, blank));
    if (blank == line.size()) break;
    line.remove_prefix(blank + 1);
  }
  return fields;
}

std::optional<JournalRecord> ParseRecord(std::string_view line) {
  const std::vector<std::string_view> fields = Fields(line);
  if (fields.size() != kFields || fields[0] != kTag) return std::nullopt;
  const std::string_view summed = line.substr(0, line.size() - fields[8].size() - 1);
  if (fields[8] != HexOfSum(Checksum(summed))) return std::nullopt;
  JournalRecord record;
  if (fields[1] == "w") {
    record.kind = JournalRecord::Kind::Write;
  } else if (fields[1] == "x") {
    record.kind = JournalRecord::Kind::Withdrawal;
  } else {
    return std::nullopt;
  }
  const std::optional<std::int64_t> seconds = NumberOf<std::int64_t>(fields[2]);
  const std::optional<std::int32_t> offset = NumberOf<std::int32_t>(fields[3]);
  if (!seconds || *seconds < 0 || !offset || *offset < -kMostOffset || *offset > kMostOffset) {
    return std::nullopt;
  }
  record.time = {*seconds, *offset};
  if (!MadeByWord(fields[4])) return std::nullopt;
  record.made_by = fields[4];
  const std::optional<colors::ColorsBlock> before = BlockOfHex(fields[5]);
  const std::optional<colors::ColorsBlock> after = BlockOfHex(fields[6]);
  std::optional<std::string> name = NameOfEscaped(fields[7]);
  if (!before || !after || !name) return std::nullopt;
  record.before = *before;
  record.after = *after;
  record.name = std::move(*name);
  return record;
}

// The civil date of a day counted from 1970-01-01 (H. Hinnant's days_from_civil, inverted).
struct Date {
  std::int64_t year;
  unsigned month, day;
};
Date DateOfDay(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const unsigned day_of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned shifted_month = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const unsigned month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2);
  return {year, month, day};
}

std::string TwoDigits(std::int64_t value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

// A look as one history line: when, what made it, and the options that put it back.
std::string LookLine(const dos::WallTime& time, std::string_view made_by,
                     const colors::ColorsBlock& look) {
  return FormatTime(time) + " " + std::string(made_by) + " " + SetOptionsOf(look);
}

}  // namespace

namespace {

// An absolute folder's name without the slashes at its end ("/" gives ""), so that a name
// put after it has one slash before it.
std::string WithoutEndSlashes(std::string_view folder) {
  while (folder.ends_with('/')) folder.remove_suffix(1);
  return std::string(folder);
}

}  // namespace

std::string JournalFolder(std::string_view xdg_state_home, std::string_view home) {
  if (xdg_state_home.starts_with('/')) return WithoutEndSlashes(xdg_state_home) + "/huepatch";
  if (home.starts_with('/')) return WithoutEndSlashes(home) + "/.local/state/huepatch";
  return {};
}

std::string FormatRecord(const JournalRecord& record) {
  // Appended piece by piece: g++ 12 at -O2 warns falsely (-Wrestrict) on "text" + a
  // temporary string.
  std::string line(kTag);
  line += record.kind == JournalRecord::Kind::Write ? " w " : " x ";
  line += std::to_string(record.time.seconds);
  line += record.time.utc_offset < 0 ? " " : " +";
  line += std::to_string(record.time.utc_offset);
  line += ' ';
  line += record.made_by;
  line += ' ';
  line += HexOfBlock(record.before);
  line += ' ';
  line += HexOfBlock(record.after);
  line += ' ';
  line += EscapedName(record.name);
  const std::string sum = HexOfSum(Checksum(line));
  line += ' ';
  line += sum;
  line += '\n';
  return line;
}

JournalParse ParseJournal(std::string_view text) {
  JournalParse parse;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A line without its LF is one a write left unfinished.
    if (end == std::string_view::npos) {
      ++parse.damaged;
      break;
    }
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    // An empty line is the LF a run put before its record, taking another's, still being
    // appended, for one a crash cut short: nothing is lost in it.
    if (line.empty()) continue;
    if (std::optional<JournalRecord> record = ParseRecord(line)) {
      parse.records.push_back(std::move(*record));
    } else {
      ++parse.damaged;
    }
  }
  return parse;
}

std::vector<JournalRecord> WritesOf(const std::vector<JournalRecord>& records,
                                    std::string_view name) {
  std::vector<JournalRecord> writes;
  for (const JournalRecord& record : records) {
    if (record.name != name) continue;
    if (record.kind == JournalRecord::Kind::Write) {
      writes.push_back(record);
      continue;
    }
    const auto taken_back = std::find_if(writes.rbegin(), writes.rend(), [&](const auto& write) {
      return write.before == record.before && write.after == record.after;
    });
    if (taken_back != writes.rend()) writes.erase(std::next(taken_back).base());
  }
  return writes;
}

std::string FormatTime(const dos::WallTime& time) {
  constexpr std::int64_t kDay = 86400;
  const std::int64_t local = time.seconds + time.utc_offset;
  const std::int64_t days = local >= 0 ? local / kDay : (local - kDay + 1) / kDay;
  const std::int64_t of_day = local - days * kDay;
  const Date date = DateOfDay(days);
  const std::int32_t offset_minutes =
      (time.utc_offset < 0 ? -time.utc_offset : time.utc_offset) / 60;
  return std::to_string(date.year) + "-" + TwoDigits(date.month) + "-" + TwoDigits(date.day) + "T" +
         TwoDigits(of_day / 3600) + ":" + TwoDigits(of_day / 60 % 60) + ":" +
         TwoDigits(of_day % 60) + (time.utc_offset < 0 ? "-" : "+") +
         TwoDigits(offset_minutes / 60) + ":" + TwoDigits(offset_minutes % 60);
}

std::string SetOptionsOf(const colors::ColorsBlock& block) {
  std::string text;
  for (const colors::EditedPair& edited : colors::kEditedPairs) {
    if (!text.empty()) text += ' ';
    text += "--set '" + std::string(edited.label) + "=" +
            term::TwoHexDigits(block[2 * edited.pair]) + "/" +
            term::TwoHexDigits(block[2 * edited.pair + 1]) + "'";
  }
  return text;
}

std::vector<std::string> HistoryLines(const std::vector<JournalRecord>& writes) {
  std::vector<std::string> lines;
  const colors::ColorsBlock* left = nullptr;  // what the write before left
  for (const JournalRecord& write : writes) {
    if (left == nullptr || *left != write.before) {
      lines.push_back(LookLine(write.time, "found", write.before));
    }
    lines.push_back(LookLine(write.time, write.made_by, write.after));
    left = &write.after;
  }
  std::reverse(lines.begin(), lines.end());
  return lines;
}

UndoPlan PlanUndo(const std::vector<JournalRecord>& writes, const colors::ColorsBlock& now) {
  if (writes.empty()) return {std::nullopt, std::string(messages::kNoWriteRecorded)};
  // A write whose block from before is what the file holds left nothing to take back: its run
  // was killed between the record and the write, or it wrote what was there.
  const auto changed =
      std::find_if(writes.rbegin(), writes.rend(),
                   [&](const JournalRecord& write) { return write.before != now; });
  if (changed == writes.rend()) return {std::nullopt, std::string(messages::kNoChangeRecorded)};
  const JournalRecord& last = *changed;
  if (last.after != now) {
    return {std::nullopt, messages::NotAsLastWriteLeft(FormatTime(last.time), last.made_by)};
  }
  return {last.before, {}};
}

}  // namespace driver
