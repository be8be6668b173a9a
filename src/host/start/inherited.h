#pragma once
// What the process inherits from whoever started it, made harmless before the run opens
// anything: a closed standard descriptor would be the number the next open takes, so a
// message meant for standard error would land in the file being patched.

namespace host {

// The standard descriptors as the run found them.
struct StandardStreams {
  bool input_closed = false;
  bool output_closed = false;
  bool error_closed = false;
};

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, so that no file the run
// opens can take its number; what goes to a closed one is dropped there. Where /dev/null
// cannot be opened the run cannot be made safe: it says so where it still can and ends with
// exit code 1. Then sets the umask to 077: every file or folder the run makes gets its mode
// on purpose (a copy its file's, a private folder 0700), never one an inherited mask narrowed
// or widened. Last, stops the interval timers a parent left running (they survive exec).
StandardStreams TakeOverInheritedState();

}  // namespace host
