#pragma once
// The target files the tool is run on: filler, the configuration area at a chosen place,
// filler; as a plain file or as a program (a copy of sleep in front of the area), each in a
// directory of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "colors/config_area.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

namespace e2e {

using testsupport::Bytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The configuration area's ID as it stands in every target file, from the program's own area
// so that no second copy of it is spelled out anywhere.
inline const std::string_view kAreaId = colors::OwnColorsBlockId();

// The block a target starts with: its bytes count up from 0x80 (the colour and mono bytes the
// screen shows are 80, 81, 86, 87, B2 ... B7), so that any misplaced write shows.
inline colors::ColorsBlock FixtureBlock() {
  colors::ColorsBlock block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(0x80 + i);
  return block;
}

// Where the area stands in a target's bytes, and what its block holds.
struct Layout {
  explicit Layout(std::size_t head_bytes = 300, std::size_t tail_bytes = 150,
                  const colors::ColorsBlock& block_bytes = FixtureBlock())
      : head(head_bytes), tail(tail_bytes), block(block_bytes) {}
  std::size_t head;  // filler bytes before the area
  std::size_t tail;  // and after it
  colors::ColorsBlock block;
};

// Filler (bytes that cannot hold the ID: no 'W'), the area (the ID, then the block), filler.
inline Bytes TargetBytes(const Layout& layout = Layout()) {
  auto filler = [](Bytes& to, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) to.push_back(static_cast<std::uint8_t>(i * 7 % 0x50));
  };
  Bytes bytes;
  filler(bytes, layout.head);
  bytes.insert(bytes.end(), kAreaId.begin(), kAreaId.end());
  bytes.insert(bytes.end(), layout.block.begin(), layout.block.end());
  filler(bytes, layout.tail);
  return bytes;
}

// Beside name in dir stand at most folders that no other user may enter (mode 0700 or
// narrower, owned by this user): what a write-back killed while it replaced the file leaves.
inline bool OnlyPrivateFoldersBeside(const std::string& dir, const std::string& name) {
  for (const std::string& entry : testsupport::Entries(dir)) {
    if (entry == name) continue;
    struct stat st {};
    const std::string path = dir + "/" + entry;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & 077) != 0 ||
        st.st_uid != ::geteuid()) {
      return false;
    }
  }
  return true;
}

enum class TargetKind {
  Plain,
  Program,         // a copy of sleep with the area behind it, executable (rwxr--r--)
  RunningProgram,  // that program, started from the file, so that the file is busy
};

inline TargetKind PlainOrRunning(bool running) {
  return running ? TargetKind::RunningProgram : TargetKind::Plain;
}

// A target file in a fresh directory, removed at the end; a running program is killed then.
class Target {
 public:
  explicit Target(TargetKind kind = TargetKind::Plain, const Layout& layout = Layout(),
                  std::string name = "prog")
      : name_(std::move(name)), head_(layout.head) {
    if (!dir_.Ok()) return;
    Bytes bytes;
    if (kind != TargetKind::Plain) {
      bytes = ReadFile("/bin/sleep");
      image_size_ = bytes.size();
      ok_ = image_size_ > 0;
    }
    const Bytes area = TargetBytes(layout);
    bytes.insert(bytes.end(), area.begin(), area.end());
    Write(bytes);
    if (kind == TargetKind::Plain) return;
    namespace fs = std::filesystem;
    fs::permissions(Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    if (kind == TargetKind::RunningProgram) ok_ = ok_ && StartProgram();
  }

  bool Ok() const { return dir_.Ok() && ok_; }
  const std::string& Dir() const { return dir_.Path(); }
  std::string Path() const { return dir_.Sub(name_); }
  std::string Sub(std::string_view name) const { return dir_.Sub(name); }
  std::set<std::string> Entries() const { return testsupport::Entries(dir_.Path()); }
  bool OnlyPrivateFoldersBeside() const { return e2e::OnlyPrivateFoldersBeside(Dir(), name_); }

  // The bytes written last, and where the block stands in them (while the layout holds).
  const Bytes& Original() const { return original_; }
  std::size_t BlockOffset() const { return image_size_ + head_ + kAreaId.size(); }
  // Original with the block byte at `offset` set to `value`.
  Bytes With(std::size_t offset, std::uint8_t value) const {
    Bytes bytes = original_;
    bytes[BlockOffset() + offset] = value;
    return bytes;
  }

  // Writes other bytes to the target, which are its original from then on.
  void Write(const Bytes& bytes) {
    original_ = bytes;
    WriteFile(Path(), bytes);
  }

  // Starts the program from the file; true once the kernel runs it from there.
  bool StartProgram() { return program_.Start(Path()); }
  const testsupport::RunningProgram& Program() const { return program_; }

 private:
  std::string name_;
  std::size_t head_;
  testsupport::TempDir dir_;
  testsupport::RunningProgram program_;
  Bytes original_;
  std::size_t image_size_ = 0;
  bool ok_ = true;  // the program's image read and, if asked, the program started
};

}  // namespace e2e
