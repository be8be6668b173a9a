// The whole program under failing system calls: every call of a run that touches the target,
// its directory or the copy that replaces it fails once, in turn, injected by strace. Each run
// must end with its defined line and exit code, leave the target exactly as it was or exactly
// as accepted, and leave no temporary file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/launch.h"
#include "e2e/target.h"
#include "support/file_attributes.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// ---- What strace logged -----------------------------------------------------------------

struct TracedCall {
  std::string name;       // the system call
  int ordinal = 0;        // its place among the run's calls of that name, from 1
  std::string signature;  // name and the arguments that say what it acts on, @DIR for the dir
  std::string line;
};

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The log's call lines with the pid dropped and the test's directory written as @DIR, the
// random part of the copy's name as XXXXXX.
std::vector<std::string> LogLines(const std::string& log, const std::string& dir) {
  constexpr std::string_view kTempName = "huepatch-";
  std::vector<std::string> lines;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    line.erase(0, line.find_first_not_of("0123456789 "));
    if (line.starts_with("+++") || line.starts_with("---")) continue;
    ReplaceAll(line, dir, "@DIR");
    // The copy that has no name: strace shows its inode number, new in every run.
    for (auto at = line.find("/#"); at != std::string::npos; at = line.find("/#", at + 1)) {
      const auto digits_end = line.find_first_not_of("0123456789", at + 2);
      if (digits_end != std::string::npos && digits_end > at + 2 &&
          line.compare(digits_end, 10, ">(deleted)") == 0) {
        line.replace(at, digits_end + 10 - at, "/#COPY>");
      }
    }
    for (auto at = line.find(kTempName); at != std::string::npos;
         at = line.find(kTempName, at + 1)) {
      line.replace(at + kTempName.size(), 6, "XXXXXX");
    }
    lines.push_back(line);
  }
  return lines;
}

std::string Name(const std::string& line) {
  return line.substr(0, line.find('('));
}

// The first argument, and the second too when the call takes a name relative to a folder
// (AT_FDCWD or a descriptor: the *at calls); a descriptor's number stands as "#".
std::string Signature(const std::string& line) {
  const std::size_t open = line.find('(');
  const std::string name = line.substr(0, open);
  std::size_t end = line.find_first_of(",)", open);
  const bool relative = name.ends_with("at") || name.ends_with("at2");
  if (line.compare(open + 1, 8, "AT_FDCWD") == 0 ||
      (relative && line.compare(end, 3, ", \"") == 0)) {
    end = line.find_first_of(",)", end + 1);
  }
  std::string signature = line.substr(0, end);
  const std::size_t digits = signature.find_first_not_of("0123456789", open + 1);
  if (digits > open + 1 && digits < signature.size() && signature[digits] == '<') {
    signature.replace(open + 1, digits - open - 1, "#");
  }
  return signature;
}

// Calls that act on the test's directory or a file in it (the working directory of the run).
bool OnTheDirectory(const std::string& line) {
  std::string rest = line;
  ReplaceAll(rest, "AT_FDCWD<@DIR>", "");
  if (rest.find("@DIR") != std::string::npos) return true;
  // A relative name is one in the working directory.
  const std::string name = Name(line);
  for (const std::string& start : {name + "(AT_FDCWD<@DIR>, \"", name + "(\""}) {
    if (start.size() == name.size() + 2 &&
        std::set<std::string>{"access", "rename", "unlink", "readlink", "stat", "lstat", "open",
                              "creat", "statfs"}
                .count(name) == 0) {
      continue;  // a string that is no name
    }
    if (line.starts_with(start) && line.size() > start.size() && line[start.size()] != '/') {
      return true;
    }
  }
  return false;
}

// The count of a read of the target, else 0.
std::size_t ReadOfTarget(const std::string& line) {
  if (!line.starts_with("pread64(") || Signature(line) != "pread64(#<@DIR/prog>") return 0;
  const std::size_t result = line.rfind(") = ");
  const std::size_t offset = line.rfind(", ", result);
  const std::size_t count = line.rfind(", ", offset - 1);
  return std::stoul(line.substr(count + 2, offset - count - 2));
}

std::vector<TracedCall> CallsOnTheDirectory(const std::vector<std::string>& lines) {
  std::map<std::string, int> seen;
  std::vector<TracedCall> calls;
  for (const std::string& line : lines) {
    const std::string name = Name(line);
    const int ordinal = ++seen[name];
    if (OnTheDirectory(line)) calls.push_back({name, ordinal, Signature(line), line});
  }
  return calls;
}

// ---- What a run must give ----------------------------------------------------------------

enum class Outcome { InitFailed, NoArea, LocateFailed, UpdateFailed, Updated };

std::string LineOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::InitFailed:
      return "Error initializing system";
    case Outcome::NoArea:
      return "Unable to open PROG.EXE for configuration";
    case Outcome::LocateFailed:
      return "Error locating colors block in PROG.EXE";
    case Outcome::UpdateFailed:
      return "Error updating colors block in PROG.EXE";
    case Outcome::Updated:
      return "PROG.EXE updated successfully";
  }
  return {};
}

// What failing a call made before the search must give, by its signature and its place
// among the calls of that signature before the search: counted from the first (1, 2 ...) or
// from the last (-1, -2 ...); 0 for every one. Looking PROG.EXE up before PROG may fail
// harmlessly; reading the stamp at opening is not examined; the last fstat is the search's
// size. The first rule that fits holds.
struct Rule {
  const char* signature;
  int nth;
  Outcome outcome;
};
const Rule kBeforeTheSearch[] = {
    // The name rules walk the folder, then look PROG.EXE up, then PROG: a listing for
    // PROG.EXE that fails leaves PROG to be tried.
    {R"(openat(AT_FDCWD<@DIR>, ".")", 0, Outcome::InitFailed},
    {R"(openat(#<@DIR>, ".")", 2, Outcome::Updated},
    {R"(openat(#<@DIR>, ".")", 0, Outcome::InitFailed},
    {R"(newfstatat(#<@DIR>, "PROG.EXE")", 0, Outcome::InitFailed},
    {R"(newfstatat(#<@DIR>, "PROG")", 0, Outcome::InitFailed},
    {R"(newfstatat(#<@DIR>, "")", 1, Outcome::Updated},
    {R"(newfstatat(#<@DIR>, "")", 2, Outcome::InitFailed},
    {"fcntl(#<@DIR>", 1, Outcome::Updated},
    {"fcntl(#<@DIR>", 2, Outcome::Updated},
    {"fcntl(#<@DIR>", 0, Outcome::InitFailed},
    {"getdents64(#<@DIR>", 3, Outcome::InitFailed},
    {"getdents64(#<@DIR>", 0, Outcome::Updated},
    // The folders on the way asked for /proc: unanswered, none is.
    {"fstatfs(#<@DIR>", 0, Outcome::Updated},
    {"getcwd(", 0, Outcome::Updated},
    {R"(newfstatat(#<@DIR>, "prog")", 0, Outcome::InitFailed},
    {R"(openat(#<@DIR>, "prog")", 0, Outcome::InitFailed},
    {R"(faccessat2(#<@DIR>, ".")", 0, Outcome::InitFailed},
    {"fcntl(#<@DIR/prog>", 0, Outcome::InitFailed},
    {"fstatfs(#<@DIR/prog>", 0, Outcome::InitFailed},
    {R"(newfstatat(#<@DIR/prog>, "")", -1, Outcome::NoArea},
    {R"(newfstatat(#<@DIR/prog>, "")", -2, Outcome::Updated},
    {R"(newfstatat(#<@DIR/prog>, "")", 0, Outcome::InitFailed},
};

bool IsUnnamedCopy(const TracedCall& c) {
  return c.name == "openat" && c.line.find("O_TMPFILE") != std::string::npos;
}

bool IsUnlock(const TracedCall& c) {
  return c.name == "flock" && c.line.find("LOCK_UN") != std::string::npos;
}

// The name walked again, to open the target for writing: the write-back's update begins.
bool BeginsTheUpdate(const TracedCall& c) {
  return c.signature == R"(openat(AT_FDCWD<@DIR>, ".")";
}

// The outcome when call i fails, where the design fixes it. The reads of the target tell the
// phases: the block read (62 bytes) ends the search; the target's next open, for writing,
// begins the update. From then on every call but a close (whose outcome is not examined)
// fails the update: the checks before the write, the write, its sync, the whole replacement
// of a running program's file.
struct Phases {
  std::size_t search_begins, located, update_begins;
};

Phases PhasesOf(const std::vector<TracedCall>& calls) {
  Phases p{calls.size(), calls.size(), calls.size()};
  for (std::size_t k = 0; k < calls.size(); ++k) {
    const std::size_t read = ReadOfTarget(calls[k].line);
    if (read != 0 && p.search_begins == calls.size()) p.search_begins = k;
    if (read == 62 && p.located == calls.size()) p.located = k;
    if (k > p.located && BeginsTheUpdate(calls[k]) && p.update_begins == calls.size()) {
      p.update_begins = k;
    }
  }
  return p;
}

std::optional<Outcome> ExpectedOutcome(const std::vector<TracedCall>& calls, std::size_t i) {
  const auto [search_begins, located, update_begins] = PhasesOf(calls);
  const TracedCall& c = calls[i];
  // A file system without unnamed files: the copy has a hidden name from the start instead.
  if (IsUnnamedCopy(c)) return Outcome::Updated;
  if (i >= update_begins) {
    if (c.name == "ioctl") return std::nullopt;  // asking for chattr flags, cloning: hints
    // Letting the lock go, closing, and removing the replaced file once the copy stands at
    // the name change nothing the run tells.
    if (c.name == "close" || c.name == "unlinkat" || IsUnlock(c)) return Outcome::Updated;
    // The walks' questions that only add words: the working folder's name, /proc on the way.
    if (c.name == "getcwd" || c.name == "fstatfs") return Outcome::Updated;
    if (c.signature == R"(openat(#<@DIR>, ".")") {
      // The folder refused (EACCES) is kept only as a path: a write in place goes on, a swap
      // cannot be synced then and is undone. Either way the file is whole.
      if (c.line.find("O_NOFOLLOW") != std::string::npos) return std::nullopt;
      // A folder the user may not read (EACCES) is not searched for what killed runs left.
      return Outcome::Updated;
    }
    return Outcome::UpdateFailed;
  }
  if (i == located) return Outcome::LocateFailed;
  if (i > located) return std::nullopt;  // the terminal's calls
  if (i >= search_begins) return Outcome::NoArea;
  for (const Rule& rule : kBeforeTheSearch) {
    if (c.signature != rule.signature) continue;
    int nth = 0, of = 0;
    for (std::size_t k = 0; k < search_begins; ++k) {
      if (calls[k].signature != rule.signature) continue;
      ++of;
      if (k <= i) ++nth;
    }
    if (rule.nth == 0 || rule.nth == nth || rule.nth == nth - of - 1) return rule.outcome;
  }
  return std::nullopt;
}

const char* ErrnoFor(const TracedCall& call) {
  if (IsUnnamedCopy(call)) return "EOPNOTSUPP";
  static const std::map<std::string, const char*> errnos = {
      {"openat", "EACCES"}, {"pwrite64", "ENOSPC"}, {"fchown", "EPERM"},
      {"fchmod", "EPERM"},  {"renameat2", "EXDEV"}, {"fsetxattr", "EOPNOTSUPP"},
  };
  const auto it = errnos.find(call.name);
  return it == errnos.end() ? "EIO" : it->second;
}

// ---- What a running program's file carries ------------------------------------------------

struct Metadata {
  mode_t mode;
  std::map<std::string, std::string> attributes;
  friend bool operator==(const Metadata&, const Metadata&) = default;
};

void PrintTo(const Metadata& m, std::ostream* os) {
  *os << std::oct << "mode " << m.mode << std::dec;
  for (const auto& [name, value] : m.attributes) *os << " " << name;
}

Metadata MetadataOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return {st.st_mode, testsupport::Attributes(path)};
}

// A set-user-id bit, a user attribute, an ACL with a mask and a capability, as far as this
// machine lets them be set: the replacement must carry each, and each adds calls to sweep.
void GiveMetadata(const Target& target) {
  const std::string path = target.Path();
  ::chmod(path.c_str(), 04750);
  testsupport::SetAttribute(path, "user.origin", "the sweep");
  testsupport::Quietly("setfacl -m g:staff:rwx,g::r-x '" + path + "'");
  testsupport::SetCapability(path);
}

// Where in the log the calls on the copy stand: its owner first; then its contents, synced;
// only then the set-id bits and the attributes, the capability last; synced again before it
// gets a name.
void ExpectTheCopyMadeInOrder(const std::vector<TracedCall>& calls, mode_t file_mode) {
  auto first = [&](auto pred) {
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (pred(calls[i])) return static_cast<long>(i);
    return -1L;
  };
  auto last = [&](auto pred) {
    for (std::size_t i = calls.size(); i-- > 0;)
      if (pred(calls[i])) return static_cast<long>(i);
    return -1L;
  };
  auto on_copy = [](const char* name) {
    return [name](const TracedCall& c) {
      return c.name == name && c.line.find("#COPY>") != std::string::npos;
    };
  };
  const long owner = first(on_copy("fchown"));
  const long first_write = first(on_copy("pwrite64")), last_write = last(on_copy("pwrite64"));
  const long synced = first(on_copy("fsync"));
  const long mode = first(on_copy("fchmod"));
  const long first_attribute = first(on_copy("fsetxattr"));
  const long capability = first([](const TracedCall& c) {
    return c.name == "fsetxattr" && c.line.find("\"security.capability\"") != std::string::npos;
  });
  const long last_attribute = last(on_copy("fsetxattr"));
  const long named = first([](const TracedCall& c) { return c.name == "linkat"; });
  const long renamed = first([](const TracedCall& c) { return c.name == "renameat2"; });
  ASSERT_GE(owner, 0);
  ASSERT_GE(mode, 0);
  EXPECT_LT(owner, first_write);
  EXPECT_LT(last_write, synced);
  EXPECT_LT(synced, mode) << "set-id bits only on synced contents";
  std::ostringstream mode_text;
  mode_text << ", 0" << std::oct << (file_mode & 07777) << ")";
  EXPECT_NE(calls[mode].line.find(mode_text.str()), std::string::npos) << calls[mode].line;
  if (first_attribute >= 0) {
    EXPECT_LT(mode, first_attribute);
  }
  if (capability >= 0) {
    EXPECT_EQ(capability, last_attribute) << "the capability last";
  }
  long synced_again = -1;  // the last sync before the name
  for (long i = 0; i < named; ++i) {
    if (on_copy("fsync")(calls[static_cast<std::size_t>(i)])) synced_again = i;
  }
  EXPECT_LT(std::max(mode, last_attribute), synced_again) << "no name before it is complete";
  EXPECT_LT(named, renamed);
}

// The edit accepted under strace (file descriptors shown with their paths), its log to `log`.
ProgramRun Accept(const Target& target, const std::string& log, std::vector<std::string> strace) {
  strace.insert(strace.begin(), "-y");
  Command command = Huepatch(target.Dir(), "prog");
  command.prefix = Strace(log, std::move(strace));
  return ProgramRun::Accepting(command, {}, 10s);
}

std::optional<Outcome> OutcomeShown(const ProgramRun& run) {
  std::optional<Outcome> shown;
  for (Outcome o : {Outcome::InitFailed, Outcome::NoArea, Outcome::LocateFailed,
                    Outcome::UpdateFailed, Outcome::Updated}) {
    if (!run.Shows(LineOf(o))) continue;
    if (shown) return std::nullopt;  // two lines: neither counts
    shown = o;
  }
  return shown;
}

class SyscallFaults : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  }
};

TEST_P(SyscallFaults, EachFailingCallGivesItsLineAndLeavesTheFileWhole) {
  const bool running = GetParam();
  testsupport::TempDir logs;
  ASSERT_TRUE(logs.Ok());

  // A clean run: what the accepted file holds, and which calls touch the directory.
  Target clean(PlainOrRunning(running));
  ASSERT_TRUE(clean.Ok());
  if (running) GiveMetadata(clean);
  const Metadata metadata = MetadataOf(clean.Path());
  const std::string clean_log = logs.Sub("clean");
  const ProgramRun first = Accept(clean, clean_log, {"-e", "trace=all"});
  ASSERT_EQ(OutcomeShown(first), Outcome::Updated) << first.Screen();
  ASSERT_EQ(first.status.code, 0);
  const Bytes accepted = ReadFile(clean.Path());
  ASSERT_NE(accepted, clean.Original());
  ASSERT_EQ(accepted.size(), clean.Original().size());
  const std::vector<TracedCall> calls = CallsOnTheDirectory(LogLines(clean_log, clean.Dir()));
  std::set<std::string> names;
  for (const TracedCall& c : calls) names.insert(c.name);
  for (const char* name : {"openat", "newfstatat", "pread64", "pwrite64", "fsync", "close"}) {
    EXPECT_TRUE(names.count(name)) << name << " is not among the calls tried";
  }
  if (running) {
    for (const char* name :
         {"fchmod", "fchown", "linkat", "renameat2", "flistxattr", "fgetxattr", "fsetxattr"}) {
      EXPECT_TRUE(names.count(name)) << name << " is not among the calls tried";
    }
    EXPECT_EQ(MetadataOf(clean.Path()), metadata);
    ExpectTheCopyMadeInOrder(calls, metadata.mode);
  }

  for (std::size_t i = 0; i < calls.size(); ++i) {
    const TracedCall& call = calls[i];
    SCOPED_TRACE(call.signature + " (" + call.name + " #" + std::to_string(call.ordinal) + ")");
    Target target(PlainOrRunning(running));
    ASSERT_TRUE(target.Ok());
    if (running) GiveMetadata(target);
    const std::string log = logs.Sub("run" + std::to_string(i));
    const ProgramRun run = Accept(target, log,
                                  {"-e", "trace=" + call.name, "-e",
                                   "inject=" + call.name + ":error=" + ErrnoFor(call) +
                                       ":when=" + std::to_string(call.ordinal)});
    ASSERT_TRUE(run.status.ended) << "hangs: " << run.Screen();
    EXPECT_FALSE(run.status.signalled) << "signal " << run.status.code;

    // The fault hit the call meant, and only that one.
    std::vector<std::string> injected;
    for (const std::string& line : LogLines(log, target.Dir())) {
      if (line.ends_with("(INJECTED)")) injected.push_back(Signature(line));
    }
    // (A call that failed has no output to show: its buffer stands as an address.)
    ASSERT_EQ(injected.size(), 1u);
    EXPECT_TRUE(injected[0] == call.signature || injected[0].starts_with(call.name + "(0x"))
        << injected[0];

    // Its defined line and exit code; where the design leaves the line open, still one of
    // the defined ones and true to the file.
    const std::optional<Outcome> shown = OutcomeShown(run);
    ASSERT_TRUE(shown.has_value()) << run.Screen();
    const std::optional<Outcome> expected = ExpectedOutcome(calls, i);
    if (expected) {
      EXPECT_EQ(*shown, *expected) << run.Screen();
    }
    EXPECT_EQ(run.status.code, shown == Outcome::Updated ? 0 : 1);
    if (shown != Outcome::Updated) {
      EXPECT_NE(run.LineUnder(LineOf(*shown)), "") << "no reason: " << run.Screen();
    }
    const Bytes now = ReadFile(target.Path());
    if (shown == Outcome::Updated) {
      EXPECT_TRUE(now == accepted) << "the accepted bytes, whole";
    } else {
      EXPECT_TRUE(now == target.Original()) << "the old bytes, whole";
    }
    EXPECT_EQ(MetadataOf(target.Path()), metadata) << "everything the file carries, as it was";
    if (call.name != "unlinkat") {
      EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"}) << "nothing left beside it";
      continue;
    }
    // The replaced file could not be removed: it stays in the copy's private folder, which
    // the next run removes and names.
    EXPECT_TRUE(target.OnlyPrivateFoldersBeside()) << "nothing anyone else can reach";
    const ProgramRun next = ProgramRun::Accepting(Huepatch(target.Dir(), "prog"));
    EXPECT_NE(next.Output().find("Removed .prog.huepatch-"), std::string::npos) << next.Screen();
    EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, SyscallFaults, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "RunningProgram" : "PlainFile");
                         });

// A run killed (SIGKILL, at the call's entry) at each call of its write-back, in turn: the
// replacement of a running program's file with a set-user-id bit, a user attribute, an ACL
// and a capability. At every instant the name holds the old file or the new one, each with
// all it carries; nothing beside it is reachable by another user; the next run removes
// what the killed one left, says so, and writes.
TEST(KilledAtEachCall, LeavesNothingRunnableAndLosesNoBit) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  testsupport::TempDir logs;
  ASSERT_TRUE(logs.Ok());
  Target clean(TargetKind::RunningProgram);
  ASSERT_TRUE(clean.Ok());
  GiveMetadata(clean);
  const Metadata metadata = MetadataOf(clean.Path());
  const std::string clean_log = logs.Sub("clean");
  ASSERT_EQ(OutcomeShown(Accept(clean, clean_log, {"-e", "trace=all"})), Outcome::Updated);
  const Bytes accepted = ReadFile(clean.Path());
  const std::vector<TracedCall> calls = CallsOnTheDirectory(LogLines(clean_log, clean.Dir()));
  const std::size_t update_begins = PhasesOf(calls).update_begins;
  ASSERT_LT(update_begins, calls.size());

  for (std::size_t i = update_begins; i < calls.size(); ++i) {
    const TracedCall& call = calls[i];
    SCOPED_TRACE(call.signature + " (" + call.name + " #" + std::to_string(call.ordinal) + ")");
    Target target(TargetKind::RunningProgram);
    ASSERT_TRUE(target.Ok());
    GiveMetadata(target);
    const ProgramRun run =
        Accept(target, logs.Sub("kill" + std::to_string(i)),
               {"-e", "trace=" + call.name, "-e",
                "inject=" + call.name + ":signal=SIGKILL:when=" + std::to_string(call.ordinal)});
    ASSERT_TRUE(run.status.ended) << "hangs: " << run.Screen();
    const Bytes now = ReadFile(target.Path());
    EXPECT_TRUE(now == target.Original() || now == accepted) << "old or new, whole";
    // Killed after its line (at the close): the line must have been true.
    if (const std::optional<Outcome> shown = OutcomeShown(run)) {
      EXPECT_EQ(*shown, Outcome::Updated) << run.Screen();
      EXPECT_TRUE(now == accepted);
    }
    EXPECT_EQ(MetadataOf(target.Path()), metadata) << "every bit kept";
    EXPECT_TRUE(target.OnlyPrivateFoldersBeside()) << "nothing anyone else can reach";
    const bool left = target.Entries().size() > 1;
    const ProgramRun next = ProgramRun::Accepting(Huepatch(target.Dir(), "prog"));
    EXPECT_EQ(OutcomeShown(next), Outcome::Updated) << next.Screen();
    EXPECT_EQ(next.Output().find("Removed .prog.huepatch-") != std::string::npos, left)
        << next.Screen();
    EXPECT_EQ(target.Entries(), std::set<std::string>{"prog"});
    EXPECT_EQ(MetadataOf(target.Path()), metadata);
  }
}

// Past its first chunk the search looks at the file through mapped windows: when mapping them
// fails, the run still ends with a defined line and the file whole.
TEST(SearchWindowFaults, AFailingMapEndsTheRunCleanly) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace or inject here (ptrace refused?)";
  Target target(TargetKind::Plain, Layout(3000, 200000));  // far from the end
  ASSERT_TRUE(target.Ok());
  const std::string path = fs::canonical(target.Path()).string();
  const Bytes& original = target.Original();
  Command command = Huepatch(target.Dir(), "prog");
  command.prefix = Strace(
      "/dev/null", {"-P", path, "-e", "trace=mmap", "-e", "inject=mmap:error=ENOMEM:when=1+"});
  const ProgramRun run = ProgramRun::Accepting(command);
  ASSERT_TRUE(run.status.ended);
  EXPECT_FALSE(run.status.signalled);
  const std::optional<Outcome> shown = OutcomeShown(run);
  ASSERT_TRUE(shown == Outcome::NoArea || shown == Outcome::Updated) << run.Screen();
  EXPECT_EQ(run.status.code, shown == Outcome::Updated ? 0 : 1);
  const Bytes now = ReadFile(path);
  ASSERT_EQ(now.size(), original.size());
  const auto block = static_cast<std::ptrdiff_t>(target.BlockOffset());
  const auto block_end = block + static_cast<std::ptrdiff_t>(colors::kColorsBlockSize);
  EXPECT_TRUE(std::equal(now.begin(), now.begin() + block, original.begin())) << "before the block";
  EXPECT_TRUE(std::equal(now.begin() + block_end, now.end(), original.begin() + block_end))
      << "after the block";
  if (shown == Outcome::NoArea) {
    EXPECT_TRUE(now == original);
  }
}

}  // namespace
}  // namespace e2e
