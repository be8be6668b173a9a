#pragma once
#include <cstdint>

namespace dos {

// Status words of a failing constructor: out of memory, a window that does not fit on the
// screen; any other is the I/O result of a failed open.
inline constexpr std::uint16_t kStatusNoMemory = 8;
inline constexpr std::uint16_t kStatusOffScreen = 8100;

// What a constructor or a set-up step gives back (TextWindow::OpenWindow, AddShadow,
// PatchFile::Init, ...): done, or not done with the status word that tells why. A request
// the operation does not take as it stands (a shadow of a form that does not exist) is not
// done and has no status.
class InitResult {
 public:
  static constexpr InitResult Done() { return InitResult(true, 0); }
  static constexpr InitResult Failed(std::uint16_t status) { return InitResult(false, status); }
  static constexpr InitResult Refused() { return InitResult(false, 0); }

  constexpr explicit operator bool() const { return done_; }
  // 0 when done or refused.
  constexpr std::uint16_t Status() const { return status_; }

 private:
  constexpr InitResult(bool done, std::uint16_t status) : done_(done), status_(status) {}
  bool done_;
  std::uint16_t status_;
};

}  // namespace dos
