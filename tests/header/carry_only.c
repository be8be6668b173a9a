/* A program that carries an area and never reads it: the area must stay in its file all
 * the same, where HUEPATCH finds it (install_check.sh builds it with the linker's garbage
 * collection and link-time optimisation). */
#include <huepatch.h>

HUEPATCH_AREA(0x1E0F, 0x3F70, 0x1F0F, 0x2F70, 0x1B70);

int main(void) {
  return 0;
}
