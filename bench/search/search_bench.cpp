// The tool's search on 1 GiB files of random bytes against its peers, every one timed as a
// whole process (spawn to reap) in a new session without a controlling terminal, all in the
// same fixed environment, interleaved round by round:
// - no ID anywhere (the tool scans the whole file and ends "Unable to open ... for
//   configuration", exit 1) against the word-OR floor, rg, grep and cat, warm (the file in
//   the page cache) and cold (its pages dropped before every run), cold also with a busy
//   loop on every core beside the runs;
// - the configuration area in the last 4096 bytes (the tool reads the last chunk and the
//   block, then ends with exit 1 for want of a terminal) against grep, started directly and
//   through setsid -w.
// Every run's exit code and output are checked; a run that does not do what it should stops
// the benchmark instead of giving a figure. Prints rows for bench/run-all.sh.
#include <limits.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/bench_files.h"
#include "common/figures.h"
#include "common/process_timer.h"
#include "mapped_peak.h"

namespace {

constexpr int kWarmRounds = 15;
constexpr int kStartRounds = 101;
constexpr int kColdRounds = 11;
// Each of the three series of the cold no-ID row: the disk's occasional slow runs need more
// rounds than the other cold rows before a median of ratios settles, and the goal is judged
// in every series alike.
constexpr int kColdSeriesRounds = 21;
constexpr long kMappedBoundKiB = 8 * 1024;

struct Contender {
  std::string label;
  bench::Command command;
  int exit_code = 0;   // what a correct run ends with
  std::string output;  // what a correct run prints first
  bool output_to_null = false;
  std::string missing;  // why it cannot run (a peer not installed)
  std::vector<bench::ProcessRun> runs;

  std::vector<double> Wall() const {
    return Each([](const bench::ProcessRun& run) { return run.wall_ms; });
  }
  std::vector<double> Cpu() const {
    return Each([](const bench::ProcessRun& run) { return run.user_ms + run.system_ms; });
  }
  std::vector<double> MinorFaults() const {
    return Each([](const bench::ProcessRun& run) { return double(run.minor_faults); });
  }

 private:
  template <typename Figure>
  std::vector<double> Each(Figure figure) const {
    std::vector<double> out;
    for (const auto& run : runs) out.push_back(figure(run));
    return out;
  }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Series {
 public:
  Series(const bench::BenchFiles& files, std::string capture)
      : files_(files), capture_(std::move(capture)) {}

  // One round before the counted ones, then `rounds` rounds of every contender that can
  // run, each round starting one further along, `before` ahead of every run (not timed).
  bool Run(const std::vector<Contender*>& all, int rounds, const std::function<void()>& before) {
    return Run(all, rounds, [&](const Contender&) { before(); });
  }
  // The same with a `before` of each contender's own.
  bool Run(const std::vector<Contender*>& all, int rounds,
           const std::function<void(const Contender&)>& before) {
    std::vector<Contender*> present;
    for (Contender* c : all) {
      if (c->missing.empty()) present.push_back(c);
    }
    for (int round = -1; round < rounds; ++round) {
      for (std::size_t i = 0; i < present.size(); ++i) {
        Contender& c = *present[(i + static_cast<std::size_t>(round + 1)) % present.size()];
        before(c);
        const bench::ProcessRun run =
            bench::RunProcess(c.command, files_.dir, c.output_to_null ? "/dev/null" : capture_);
        if (!Correct(c, run)) return false;
        if (round >= 0) c.runs.push_back(run);
      }
    }
    return true;
  }

 private:
  bool Correct(const Contender& c, const bench::ProcessRun& run) const {
    const std::string output = c.output_to_null ? "" : ReadAll(capture_);
    if (run.reaped && run.exit_code == c.exit_code && output.rfind(c.output, 0) == 0) return true;
    std::fprintf(stderr, "bench: %s gave exit %d and \"%s\"; expected exit %d and \"%s...\"\n",
                 c.label.c_str(), run.exit_code, output.c_str(), c.exit_code, c.output.c_str());
    return false;
  }

  const bench::BenchFiles& files_;
  std::string capture_;
};

// The peers of the search, found in PATH; a missing one is named, not fatal.
Contender Peer(const std::string& program, const std::string& label,
               std::vector<std::string> args) {
  Contender c;
  c.label = label;
  const auto path = bench::FindProgram(program);
  if (!path) {
    c.missing = program + " not installed: peer missing";
    return c;
  }
  args.insert(args.begin(), *path);
  c.command = {label, args};
  return c;
}

// grep or rg counting the lines that hold the ID; rg prints no count for a file without.
Contender Counter(const std::string& program, const std::string& target, bool found) {
  Contender c = Peer(program, program + " -c -F -a",
                     {"-c", "-F", "-a", "--", std::string(bench::kAreaId), target});
  c.exit_code = found ? 0 : 1;
  c.output = found ? "1\n" : program == "rg" ? "" : "0\n";
  return c;
}

Contender Cat(const std::string& target) {
  Contender c = Peer("cat", "cat >/dev/null", {target});
  c.output_to_null = true;
  return c;
}

Contender Floor(const std::string& target) {
  Contender c;
  c.label = "word-OR floor";
  c.command = {c.label, {WORD_OR_BINARY, target}};
  return c;
}

Contender Tool(const std::string& target, const std::string& output) {
  Contender c;
  c.label = "huepatch " + target;
  c.command = {c.label, {HUEPATCH_BINARY, target}};
  c.exit_code = 1;
  c.output = output;
  return c;
}

// One row of a timed figure: the tool's wall time against a peer's.
void TimeRow(const std::string& figure, const Contender& ours, const Contender& peer,
             std::optional<bench::Goal> goal, const char* format = "%.1f") {
  bench::Row row{figure,       bench::Ms(bench::Summarize(ours.Wall()), format),
                 peer.label,   "-",
                 std::nullopt, std::move(goal),
                 peer.missing};
  if (peer.missing.empty()) {
    row.peer_value = bench::Ms(bench::Summarize(peer.Wall()), format);
    row.ratio = bench::MedianRatio(ours.Wall(), peer.Wall());
  }
  bench::Print(row);
}

bench::Goal AtMost(double bound) {
  return {bound, "<= " + bench::Ratio(bound)};
}

// A process spinning on every core while it lives, at the runs' own priority: the machine
// as busy as it gets, to show what the tool costs beside other work.
class BusyLoops {
 public:
  BusyLoops() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < std::max(cores, 1L); ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never left spinning by a bench that died
        volatile std::uint64_t spins = 0;
        for (;;) spins = spins + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;
  ~BusyLoops() {
    for (const pid_t pid : pids_) kill(pid, SIGKILL);
    for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  std::size_t Count() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

// The load average over the last minute, as the figures' context.
std::string Load() {
  double load[1] = {-1};
  return getloadavg(load, 1) == 1 ? bench::Format("%.1f", load[0]) : "unknown";
}

// Where the tool's time goes next to the floor's: processor time and page faults.
void CostRows(const std::string& figure, const Contender& ours, const Contender& floor) {
  bench::Print({figure + ": cpu (user+sys)", bench::Ms(bench::Summarize(ours.Cpu())), floor.label,
                bench::Ms(bench::Summarize(floor.Cpu())),
                bench::MedianRatio(ours.Cpu(), floor.Cpu()), std::nullopt, ""});
  const bench::Summary ours_faults = bench::Summarize(ours.MinorFaults());
  const bench::Summary floor_faults = bench::Summarize(floor.MinorFaults());
  bench::Print({figure + ": minor faults", bench::Format("%.0f", ours_faults.median), floor.label,
                bench::Format("%.0f", floor_faults.median),
                bench::MedianRatio(ours.MinorFaults(), floor.MinorFaults()), std::nullopt, ""});
}

// The file in the page cache as one sequential read() leaves it, whoever read it last: the
// size of the pages the cache holds it in (its folios) changes what mapping it costs.
void Warm(const std::string& path) {
  bench::DropFromPageCache(path);
  bench::FillPageCache(path);
}

// The largest share of the file left in the page cache just after a drop, over a series.
struct ColdCheck {
  std::string path;
  double worst = 0;
  void Drop() {
    bench::DropFromPageCache(path);
    const double left = bench::ResidentShare(path);
    worst = left < 0 ? 1 : std::max(worst, left);
  }
  // The goal where the runs were cold, else nothing and a note that says so.
  std::optional<bench::Goal> Judged(bench::Goal goal) const {
    if (worst < 0.01) return goal;
    bench::Note("cold runs of " + path + " were not cold: " +
                bench::Format("%.0f%% of it stayed cached after the drop (tmpfs?)", worst * 100));
    return std::nullopt;
  }
};

// The tool warm straight after a cold run of its own, against the tool warm after cat read
// the file forward: how the cold scan leaves the page cache (in what folios) shows here.
bool WarmAfterCold(const bench::BenchFiles& files, Series& series, const Contender& tool,
                   const Contender& cat) {
  const std::string path = files.Path(files.none);
  Contender after_cold = tool, after_cat = tool;
  after_cold.label = "warm after its own cold run";
  after_cat.label = "warm after cat";
  after_cold.runs.clear();
  after_cat.runs.clear();
  const auto before = [&](const Contender& c) {
    bench::DropFromPageCache(path);
    const Contender& reader = &c == &after_cold ? tool : cat;
    bench::RunProcess(reader.command, files.dir, "/dev/null");
  };
  if (!series.Run({&after_cold, &after_cat}, kColdRounds, before)) return false;
  TimeRow("no-ID scan, warm after its own cold run", after_cold, after_cat, AtMost(1.1));
  CostRows("no-ID scan, warm after its own cold run", after_cold, after_cat);
  return true;
}

bool NoIdScan(const bench::BenchFiles& files, Series& series) {
  const std::string target = files.none;
  Contender tool = Tool(target, "Unable to open " + target + " for configuration");
  Contender floor = Floor(target), rg = Counter("rg", target, false),
            grep = Counter("grep", target, false), cat = Cat(target);
  floor.output = "";
  const std::vector<Contender*> all{&tool, &floor, &rg, &grep, &cat};

  Warm(files.Path(target));
  if (!series.Run(all, kWarmRounds, [] {})) return false;
  const double cached = bench::ResidentShare(files.Path(target));
  TimeRow("no-ID scan, warm", tool, floor, AtMost(1.15));
  TimeRow("no-ID scan, warm", tool, rg, AtMost(1.0));
  TimeRow("no-ID scan, warm", tool, grep, std::nullopt);
  TimeRow("no-ID scan, warm", tool, cat, std::nullopt);
  CostRows("no-ID scan, warm", tool, floor);
  if (cached < 0.999) {
    bench::Note(
        bench::Format("only %.1f%% of the file stayed in the page cache during the warm "
                      "runs: the warm figures are partly cold",
                      cached * 100));
  }

  for (Contender* c : all) c->runs.clear();
  ColdCheck cold{files.Path(target)};
  const std::string load_before = Load();
  if (!series.Run(all, kColdSeriesRounds, [&] { cold.Drop(); })) return false;
  TimeRow("no-ID scan, cold", tool, cat, cold.Judged(AtMost(1.0)));
  TimeRow("no-ID scan, cold", tool, grep, std::nullopt);
  TimeRow("no-ID scan, cold", tool, rg, std::nullopt);
  TimeRow("no-ID scan, cold", tool, floor, std::nullopt);
  CostRows("no-ID scan, cold", tool, floor);
  // The goal holds in each of three series, not once by luck: two more, the tool and cat.
  for (int more = 2; more <= 3; ++more) {
    tool.runs.clear();
    cat.runs.clear();
    if (!series.Run({&tool, &cat}, kColdSeriesRounds, [&] { cold.Drop(); })) return false;
    TimeRow(bench::Format("  the same, series %.0f of 3", more), tool, cat,
            cold.Judged(AtMost(1.0)));
  }
  bench::Note("load average (1 min) before the cold no-ID series: " + load_before +
              ", after them: " + Load());
  // Beside a busy loop on every core: a tool that reads with threads of its own waits for
  // processors where cat needs one.
  tool.runs.clear();
  cat.runs.clear();
  rg.runs.clear();
  {
    const BusyLoops busy;
    const std::string beside = bench::Format("  the same beside %.0f busy loops", busy.Count());
    if (!series.Run({&tool, &cat, &rg}, kColdSeriesRounds, [&] { cold.Drop(); })) return false;
    TimeRow(beside, tool, cat, cold.Judged(AtMost(1.05)));
    TimeRow(beside, tool, rg, std::nullopt);
    bench::Print({beside + ": cpu (user+sys)", bench::Ms(bench::Summarize(tool.Cpu())), cat.label,
                  bench::Ms(bench::Summarize(cat.Cpu())), bench::MedianRatio(tool.Cpu(), cat.Cpu()),
                  std::nullopt, ""});
  }
  return WarmAfterCold(files, series, tool, cat);
}

bool LastChunkMatch(const bench::BenchFiles& files, Series& series) {
  const std::string target = files.last;
  const std::string no_terminal = "No controlling terminal";
  Contender tool = Tool(target, no_terminal);
  Contender through_setsid = Tool(target, no_terminal);
  const auto setsid = bench::FindProgram("setsid");
  if (setsid) {
    through_setsid.command.argv.insert(through_setsid.command.argv.begin(), {*setsid, "-w"});
  } else {
    through_setsid.missing = "setsid not installed";
  }
  Contender grep = Counter("grep", target, true);
  // What any process costs, from the spawn to the reap: the part of the tool's time that no
  // search can save; and the same through setsid -w, which adds a process of its own.
  Contender empty = Peer("true", "true (an empty process)", {});
  Contender empty_through_setsid = Peer("true", "setsid -w true", {});
  if (setsid) {
    empty_through_setsid.command.argv.insert(empty_through_setsid.command.argv.begin(),
                                             {*setsid, "-w"});
  } else {
    empty_through_setsid.missing = "setsid not installed";
  }
  const std::vector<Contender*> all{&tool, &through_setsid, &grep, &empty, &empty_through_setsid};
  const char* format = "%.2f";

  Warm(files.Path(target));
  if (!series.Run(all, kWarmRounds, [] {})) return false;
  TimeRow("match in last 4096 bytes, warm", tool, grep, AtMost(0.01), format);
  TimeRow("  the same through setsid -w", through_setsid, grep, AtMost(0.01), format);
  TimeRow("  the same", tool, empty, std::nullopt, format);
  TimeRow("  the same through setsid -w", through_setsid, empty_through_setsid, std::nullopt,
          format);
  if (grep.missing.empty() && empty_through_setsid.missing.empty()) {
    bench::Note("setsid -w true alone, warm: " +
                bench::Ratio(bench::MedianRatio(empty_through_setsid.Wall(), grep.Wall())) +
                " of grep's time: the bound for any program started through setsid -w");
  }

  for (Contender* c : all) c->runs.clear();
  ColdCheck cold{files.Path(target)};
  if (!series.Run(all, kColdRounds, [&] { cold.Drop(); })) return false;
  const std::optional<bench::Goal> goal = cold.Judged(AtMost(0.01));
  TimeRow("match in last 4096 bytes, cold", tool, grep, goal, format);
  TimeRow("  the same through setsid -w", through_setsid, grep, goal, format);
  return true;
}

// A 4 KiB target, the size of a small real program, with the area in the middle and a block
// of zeros; made afresh in dir for every run. Its name, or nothing.
std::optional<std::string> MakeStartTarget(const bench::BenchFiles& files) {
  const std::string name = "START.EXE";
  std::string bytes(4096, '.');
  const std::string area = std::string(bench::kAreaId) + std::string(bench::kColorsBlockSize, '\0');
  bytes.replace(2000, area.size(), area);
  std::FILE* out = std::fopen(files.Path(name).c_str(), "wb");
  if (out == nullptr) return std::nullopt;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written) return std::nullopt;
  return name;
}

// The whole run of `huepatch --list` on a 4 KiB target (it opens the file, finds the area,
// reads the block, prints five lines) against a C program that opens the file, preads it and
// writes the same five lines. Both write to the same capture file, emptied at each spawn:
// that file costs a process more than /dev/null does, so both must pay for it.
bool StartUp(const bench::BenchFiles& files, Series& series) {
  const std::optional<std::string> target = MakeStartTarget(files);
  if (!target) return false;
  const std::string listing =
      "00 00 Main Screen Text\n00 00 Status Line\n00 00 Window Text\n"
      "00 00 Window Highlight\n00 00 Window Border\n";
  Contender tool;
  tool.label = "huepatch --list " + *target;
  tool.command = {tool.label, {HUEPATCH_BINARY, "--list", *target}};
  tool.output = listing;
  Contender peer;
  peer.label = "C: open + pread + write";
  peer.command = {peer.label, {OPEN_PREAD_BINARY, *target, listing}};
  peer.output = listing;
  Contender empty = Peer("true", "true (an empty process)", {});
  const std::vector<Contender*> all{&tool, &peer, &empty};
  bench::FillPageCache(files.Path(*target));
  if (!series.Run(all, kStartRounds, [] {})) return false;
  TimeRow("whole run on a 4 KiB target (--list)", tool, peer, AtMost(1.3), "%.2f");
  TimeRow("  the same", tool, empty, std::nullopt, "%.2f");
  CostRows("whole run on a 4 KiB target (--list)", tool, peer);
  unlink(files.Path(*target).c_str());
  return true;
}

// The target's mapped pages at their peak during a whole backward scan, warm and cold. The
// traced run ends for want of a terminal once the search has found the area near the start.
bool MappedPeakRows(const bench::BenchFiles& files) {
  char real[PATH_MAX];
  if (realpath(files.Path(files.first).c_str(), real) == nullptr) return false;
  const std::string path = real;
  for (const bool cold : {false, true}) {
    if (cold) {
      bench::DropFromPageCache(path);
    } else {
      bench::FillPageCache(path);
    }
    const bench::MappedPeak peak =
        bench::TraceMappedPeak({HUEPATCH_BINARY, files.first}, files.dir, path);
    bench::Row row{cold ? "  the same, cold" : "target's mapped pages, peak in a full scan, warm",
                   std::to_string(peak.kib) + " KiB",
                   "bound (no peer)",
                   std::to_string(kMappedBoundKiB) + " KiB",
                   static_cast<double>(peak.kib) / kMappedBoundKiB,
                   bench::Goal{1.0, "<= 1.00"},
                   ""};
    if (!peak.traced) {
      row.ratio.reset();
      row.ours = "-";
      row.missing = "ptrace refused: not measured";
    } else if (peak.exit_code != 1 || peak.output.rfind("No controlling terminal", 0) != 0) {
      std::fprintf(stderr, "bench: the traced run on %s gave exit %d and \"%s\"\n",
                   files.first.c_str(), peak.exit_code, peak.output.c_str());
      return false;
    }
    bench::Print(row);
    if (!cold && peak.traced) {
      bench::Note(bench::Format("mapped pages: read from /proc/PID/smaps at each of the %.0f "
                                "stops where pages can go",
                                static_cast<double>(peak.stops)) +
                  " (munmap, mremap, madvise, mmap, exit), every thread traced");
    }
  }
  return true;
}

}  // namespace

int main() {
  const auto files = bench::PrepareFiles();
  if (!files) return 1;
  // Every run's output lands in a file, where it is checked: a pipe would cost the peers
  // that print little the same as a file, and /dev/null would make grep -c stop at the
  // first match.
  std::string capture = files->Path("output-XXXXXX");
  const int capture_fd = mkstemp(capture.data());
  if (capture_fd < 0) return 1;
  close(capture_fd);
  Series series(*files, capture);

  bench::Note("targets: " + files->dir + "/{NONE,LAST,FIRST}.EXE, 1 GiB of random bytes each" +
              (files->made_seconds > 0
                   ? bench::Format(", made in this run in %.1f s", files->made_seconds)
                   : ", made by an earlier run and reused"));
  const bool ok = NoIdScan(*files, series) && LastChunkMatch(*files, series) &&
                  StartUp(*files, series) && MappedPeakRows(*files);
  unlink(capture.c_str());
  bench::Note(bench::Format("search: whole processes, interleaved; median (worst) of %.0f warm",
                            kWarmRounds) +
              bench::Format(" and %.0f cold rounds", kColdRounds) +
              bench::Format(" (%.0f in each series of the cold no-ID scan)", kColdSeriesRounds) +
              bench::Format(" (start-up: %.0f warm); ratio: the median of the pairs' ratios",
                            kStartRounds));
  bench::Note(
      "cold: the file's pages dropped before every run (fsync, then "
      "posix_fadvise(POSIX_FADV_DONTNEED): no root needed; mincore checks it)");
  return ok ? 0 : 1;
}
