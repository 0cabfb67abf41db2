/* The CPU floor for a key: reads the keys a program reads and writes the
 * bytes it wrote for each (recorded by bench/record_replies.py), with
 * nothing else. Each key costs one read and one write, so the pty and the
 * scheduler cost as much as for the program recorded, and what is left
 * over in the program is its own work.
 *
 * Usage: replay_floor RECORDING  (stdin and stdout: the terminal)
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static int write_all(const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t k = write(1, p, n);
    if (k <= 0) return -1;
    p += k;
    n -= (size_t)k;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: replay_floor RECORDING\n");
    return 2;
  }
  FILE* f = fopen(argv[1], "rb");
  if (!f) {
    perror(argv[1]);
    return 1;
  }
  /* The whole recording is read before the terminal is touched. */
  size_t cap = 1 << 16, size = 0;
  unsigned char* data = malloc(cap);
  size_t got;
  while (data && (got = fread(data + size, 1, cap - size, f)) > 0) {
    size += got;
    if (size == cap) data = realloc(data, cap *= 2);
  }
  fclose(f);
  if (!data) return 1;
  enum { kMaxBlobs = 4096 };
  static const unsigned char* blob[kMaxBlobs];
  static uint32_t length[kMaxBlobs];
  int blobs = 0;
  for (size_t at = 0; at + 4 <= size && blobs < kMaxBlobs;) {
    uint32_t n = (uint32_t)data[at] | (uint32_t)data[at + 1] << 8 |
                 (uint32_t)data[at + 2] << 16 | (uint32_t)data[at + 3] << 24;
    at += 4;
    if (n > size - at) break;
    blob[blobs] = data + at;
    length[blobs++] = n;
    at += n;
  }
  if (blobs == 0) {
    fprintf(stderr, "replay_floor: %s holds no frame\n", argv[1]);
    return 1;
  }

  struct termios saved, raw;
  if (tcgetattr(0, &saved) == 0) {
    raw = saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
  }
  if (write_all(blob[0], length[0]) != 0) return 1;
  unsigned char key[256];
  for (int next = 1;;) {
    ssize_t n = read(0, key, sizeof key);
    if (n <= 0) break;
    if (next < blobs) {
      if (length[next] > 0 && write_all(blob[next], length[next]) != 0) break;
      ++next;
    }
  }
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
