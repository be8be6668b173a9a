#include "host/break_flag.h"

#include <csignal>

namespace host {
namespace {

volatile std::sig_atomic_t break_pressed = 0;

extern "C" void OnBreak(int) {
  break_pressed = 1;
}

}  // namespace

void InstallBreakHandler() {
  struct sigaction action {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

bool BreakPending() {
  return break_pressed != 0;
}

void ClearBreak() {
  break_pressed = 0;
}

}  // namespace host
