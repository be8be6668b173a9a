/* The peer of the tool's start-up on a small target: a C program that opens the file and
 * reads it whole with pread, as the tool must at the least, then writes TEXT (if given) to
 * standard output in one write, so that it pays for the same output file as the tool's
 * listing does.
 * Usage: open_pread FILE [TEXT] */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: %s FILE [TEXT]\n", argv[0]);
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
  if (got < 0) return 1;
  if (argc == 3) {
    const size_t size = strlen(argv[2]);
    if (write(STDOUT_FILENO, argv[2], size) != (ssize_t)size) return 1;
  }
  return 0;
}
