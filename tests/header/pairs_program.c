/* A program of one's own that carries an area: prints each pair as its file holds it, then
 * the escape sequence of each edited pair for a terminal of argv[1] colours (ESC as \e).
 * Built as C99 and as C++ by install_check.sh. */
#include <huepatch.h>
#include <stdio.h>

HUEPATCH_AREA(0x1E0F, 0x3F70, 0x1F0F, 0x2F70, 0x1B70);

static void PrintSgr(const char* label, int index, huepatch_depth depth) {
  char sgr[HUEPATCH_SGR_MAX];
  const char* at;
  huepatch_pair_sgr(index, depth, sgr);
  printf("%s: ", label);
  for (at = sgr; *at != '\0'; ++at) {
    if (*at == '\033') {
      printf("\\e");
    } else {
      putchar(*at);
    }
  }
  putchar('\n');
}

int main(int argc, char** argv) {
  const huepatch_depth depth = huepatch_depth_for(argc > 1 ? atoi(argv[1]) : 8);
  int index;
  /* A read at a fixed place, which a compiler could answer from the delivered bytes. */
  printf("status %02X\n", huepatch_read_pair(HUEPATCH_STATUS_LINE).color);
  for (index = -1; index <= HUEPATCH_PAIR_COUNT; ++index) {
    const huepatch_pair pair = huepatch_read_pair(index);
    printf("%d %02X %02X\n", index, pair.color, pair.mono);
  }
  PrintSgr("Main Screen Text", HUEPATCH_MAIN_SCREEN_TEXT, depth);
  PrintSgr("Status Line", HUEPATCH_STATUS_LINE, depth);
  PrintSgr("Window Text", HUEPATCH_WINDOW_TEXT, depth);
  PrintSgr("Window Highlight", HUEPATCH_WINDOW_HIGHLIGHT, depth);
  PrintSgr("Window Border", HUEPATCH_WINDOW_BORDER, depth);
  return 0;
}
