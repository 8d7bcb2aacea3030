//===- SRecordWriter.cpp - Memory ranges written out as S-records ---------===//
//
// Dumps of target memory are read back by this system, by GNU objcopy and by
// flash programmers, so the file keeps to what all of them accept: a header
// record with the two address bytes every S0 record has, then S3 records of
// at most 32 data bytes in lower-case hexadecimal, one per line.
//
// Memory is read in chunks of whole records, so a large region needs no
// buffer of its own size. A region that cannot be read completely ends the
// file and makes the write fail: the file then holds only what could be
// read, and the caller must not take it for a complete image.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Debugging/SRecord.h"
#include "vorn/Support/FileSystem.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {

namespace {

constexpr uint64_t RecordDataBytes = 32;
constexpr uint64_t ChunkBytes = RecordDataBytes * 2048;

/// An S0 record with an empty header text: count 3, address 0000.
const char HeaderRecord[] = "S0030000fc\n";

void appendByte(std::string &out, unsigned byte, unsigned &sum) {
  static const char digits[] = "0123456789abcdef";
  out += digits[(byte >> 4) & 0xF];
  out += digits[byte & 0xF];
  sum += byte;
}

/// One S3 record of \p length (at most 32) bytes at \p address.
void appendRecord(std::string &out, uint32_t address,
                  const unsigned char *data, size_t length) {
  unsigned sum = 0;
  out += "S3";
  appendByte(out, unsigned(length + 5), sum);
  for (int shift = 24; shift >= 0; shift -= 8)
    appendByte(out, (address >> shift) & 0xFF, sum);
  for (size_t i = 0; i < length; ++i)
    appendByte(out, data[i], sum);
  unsigned ignored = 0;
  appendByte(out, ~sum & 0xFF, ignored);
  out += '\n';
}

bool putText(std::FILE *out, const std::string &text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

int writeRegions(std::FILE *out, const vorn_SrecRegion *regions,
                 const SrecMemoryReader &read) {
  std::string text = HeaderRecord;
  std::vector<unsigned char> bytes;
  for (const vorn_SrecRegion *region = regions;
       region && region->Size != UINT64_MAX; ++region) {
    for (uint64_t done = 0; done < region->Size;) {
      uint64_t chunk = std::min(region->Size - done, ChunkBytes);
      bytes.resize(size_t(chunk));
      uint64_t address = region->Address + done;
      if (!read || read(bytes.data(), address, chunk) != chunk) {
        putText(out, text);
        return -1;
      }
      for (uint64_t offset = 0; offset < chunk; offset += RecordDataBytes)
        appendRecord(text, uint32_t(address + offset), bytes.data() + offset,
                     size_t(std::min(RecordDataBytes, chunk - offset)));
      if (!putText(out, text))
        return -1;
      text.clear();
      done += chunk;
    }
  }
  if (!putText(out, text) || std::fflush(out) != 0)
    return -1;
  return 0;
}

} // namespace

int writeSrecImage(std::FILE *out, const vorn_SrecRegion *regions,
                   const SrecMemoryReader &read) {
  if (!out)
    return -1;
  // Called behind the plain-function interface: nothing may escape.
  try {
    return writeRegions(out, regions, read);
  } catch (...) {
    return -1;
  }
}

int writeSrecImage(const char *path, const vorn_SrecRegion *regions,
                   const SrecMemoryReader &read) {
  if (!path)
    return -1;
  std::FILE *out = fs::openStreamForWriting(path, false);
  if (!out)
    return -1;
  int result = writeSrecImage(out, regions, read);
  if (std::fclose(out) != 0)
    result = -1;
  return result;
}

} // namespace vorn
