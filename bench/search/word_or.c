/* The floor for a scan of a file in the page cache: map it read-only and OR its 64-bit
 * words together, the least work that still reads every byte once. Prints the OR, so the
 * compiler cannot leave the loop out.
 * Usage: word_or FILE */
#include <fcntl.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    perror(argv[1]);
    return 1;
  }
  const size_t size = (size_t)st.st_size;
  const size_t words = size / sizeof(uint64_t);
  uint64_t all = 0;
  if (size > 0) {
    const unsigned char* bytes = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) {
      perror(argv[1]);
      return 1;
    }
    const uint64_t* word = (const uint64_t*)bytes;
    for (size_t i = 0; i < words; ++i) all |= word[i];
    for (size_t i = words * sizeof(uint64_t); i < size; ++i) all |= bytes[i];
    munmap((void*)bytes, size);
  }
  close(fd);
  printf("%016" PRIx64 "\n", all);
  return 0;
}
