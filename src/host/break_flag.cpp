/*
 * Turns SIGINT into two flags that ordinary code polls: one stays until ClearBreak, the other is
 * used up by TakeBreakKey.
 */
#include "host/break_flag.h"

#include <csignal>

namespace host {
namespace {

volatile std::sig_atomic_t break_pressed = 0;
volatile std::sig_atomic_t break_key_left = 0;

extern "C" void OnBreak(int) {
  break_pressed = 1;
  break_key_left = 1;
}

}  // namespace

void InstallBreakHandler() {
  struct sigaction action {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  // Lets the system restart calls the signal interrupts, where it can, instead of failing them
  // with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

bool BreakPending() {
  return break_pressed != 0;
}

void ClearBreak() {
  break_pressed = 0;
  break_key_left = 0;
}

bool TakeBreakKey() {
  if (break_key_left == 0) return false;
  break_key_left = 0;
  return true;
}

}  // namespace host
