/* Checksums over a block: CRC-16/CCITT bit by bit, CRC-32 through a table
 * and CRC-32 bit by bit; the block is changed each iteration by the last
 * result, so each pass depends on the one before. */
#include "bench.h"

#define BLOCK 1024

static BENCH_DATA unsigned char block[BLOCK];
static BENCH_DATA unsigned table[256];

static unsigned crc16(const unsigned char *p, unsigned n, unsigned crc) {
  while (n--) {
    crc ^= (unsigned)*p++ << 8;
    for (int k = 0; k < 8; ++k)
      crc = crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1;
  }
  return crc & 0xffff;
}

static void makeTable(void) {
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i;
    for (int k = 0; k < 8; ++k)
      c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
}

static unsigned crc32Table(const unsigned char *p, unsigned n) {
  unsigned crc = 0xFFFFFFFFu;
  while (n--)
    crc = table[(crc ^ *p++) & 0xff] ^ (crc >> 8);
  return ~crc;
}

static unsigned crc32Bits(const unsigned char *p, unsigned n) {
  unsigned crc = 0xFFFFFFFFu;
  while (n--) {
    crc ^= *p++;
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & -(crc & 1));
  }
  return ~crc;
}

static void setup(void) {
  unsigned seed = 4242;
  for (unsigned i = 0; i < BLOCK; ++i)
    block[i] = (unsigned char)benchNext(&seed);
  makeTable();
}

static unsigned crcRound(unsigned sum, unsigned i) {
  unsigned c16 = crc16(block, BLOCK / 4, 0xffff);
  unsigned c32 = crc32Table(block, BLOCK);
  unsigned bits = crc32Bits(block + (c16 & 0x1ff), BLOCK / 4);
  block[(c32 >> 3) % BLOCK] ^= (unsigned char)(bits ^ i);
  return (sum << 5 | sum >> 27) ^ c16 ^ c32 ^ bits;
}

const struct BenchKernel crcKernel = {"crc", 0, setup, crcRound, 0};
