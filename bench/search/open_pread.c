/* The peer of the tool's start-up on a small target: a C program that opens the file and
 * reads it whole with pread, as the tool must at the least. Prints nothing.
 * Usage: open_pread FILE */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  char buffer[4096];
  off_t at = 0;
  ssize_t got;
  while ((got = pread(fd, buffer, sizeof buffer, at)) > 0) at += got;
  close(fd);
  return got < 0 ? 1 : 0;
}
