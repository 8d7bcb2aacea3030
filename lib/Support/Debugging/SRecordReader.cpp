//===- SRecordReader.cpp - Motorola S-record files as object files --------===//
//
// S-record files are often edited by hand or stitched together by scripts,
// so one bad line must not lose the rest of the image: every line is checked
// on its own, reported with its line number and skipped when it is not a
// valid record. A wrong checksum is only a warning, since such files are
// frequently patched without fixing it.
//
// Data records continue the current segment when they start where it ends;
// anything else closes it and opens a new one, so overlapping records give
// separate segments in file order rather than being merged.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Debugging/SRecord.h"
#include "vorn/Support/ValueParsers.h"

#include <stdexcept>

namespace vorn {

namespace {

/// The byte of the two hexadecimal digits at \p p (already checked).
unsigned hexByte(const char *p) {
  return unsigned(vorn::hexDigitValue(p[0]) << 4 | vorn::hexDigitValue(p[1]));
}

/// The \p bytes bytes at \p p, most significant first.
uint64_t hexNumber(const char *p, unsigned bytes) {
  uint64_t value = 0;
  for (unsigned i = 0; i < bytes; ++i, p += 2)
    value = value << 8 | hexByte(p);
  return value;
}

/// Number of address bytes of a data or start record; 0 for the others.
unsigned addressBytes(unsigned type) {
  switch (type) {
  case 1:
  case 9:
    return 2;
  case 2:
  case 8:
    return 3;
  case 3:
  case 7:
    return 4;
  default:
    return 0;
  }
}

} // namespace

SRECSegment::~SRECSegment() = default;

SRECObjectFile::SRECObjectFile(std::unique_ptr<MemoryBuffer> buffer)
    : SRECObjectFile(std::move(buffer), DiagnosticsEngine()) {}

SRECObjectFile::SRECObjectFile(std::unique_ptr<MemoryBuffer> buffer,
                               DiagnosticsEngine diagnostics)
    : SymbollessObjectFile(OFT_SRec, std::move(buffer)),
      Diagnostics(std::move(diagnostics)) {
  read();
}

SRECObjectFile::~SRECObjectFile() = default;

unsigned SRECObjectFile::lineType(const char *first, const char *end) {
  size_t n = size_t(end - first);
  if (n < 4) {
    Diagnostics.error(Line, "line is shorter than minimum record size");
    return Invalid;
  }
  if (first[0] != 'S') {
    Diagnostics.error(Line, "line does not start with 'S'");
    return Invalid;
  }
  if (first[1] < '0' || first[1] > '9') {
    Diagnostics.warn(Line, "invalid type id (not a number)");
    return Invalid;
  }
  if (first[1] == '4') {
    Diagnostics.warn(Line, "line type is invalid");
    return Invalid;
  }
  if (n % 2 != 0) {
    Diagnostics.error(Line, "line is not of even length");
    return Invalid;
  }
  for (const char *p = first + 2; p < end; ++p) {
    if (vorn::hexDigitValue(*p) < 0) {
      Diagnostics.error(Line, "invalid character '%c' found, only hex is legal",
                        *p);
      return Invalid;
    }
  }
  unsigned count = hexByte(first + 2);
  unsigned actual = unsigned((n - 4) / 2);
  if (count != actual) {
    Diagnostics.error(Line,
                      "record length field does not match line length field "
                      "value = %u, actual line length after length field = %u",
                      count, actual);
    return Invalid;
  }
  unsigned type = unsigned(first[1] - '0');
  // The address must fit in the counted bytes before the checksum, or it
  // would be read out of the checksum and past the line.
  unsigned address = addressBytes(type);
  if (address != 0 && count < address + 1) {
    Diagnostics.error(Line,
                      "record length field value = %u is too short for an "
                      "S%u record, which needs at least %u",
                      count, type, address + 1);
    return Invalid;
  }
  return type;
}

void SRECObjectFile::read() {
  const char *p = reinterpret_cast<const char *>(Buffer->start);
  const char *end = reinterpret_cast<const char *>(Buffer->end);
  // Two digits per byte: the data never holds more than half the file.
  Data.reserve(size_t(end - p) / 2);

  while (p < end) {
    const char *lineEnd = p;
    while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
      ++lineEnd;

    unsigned type = lineType(p, lineEnd);
    if (type != Invalid) {
      unsigned sum = 0;
      for (const char *q = p + 2; q < lineEnd - 2; q += 2)
        sum += hexByte(q);
      if ((~sum & 0xFF) != hexByte(lineEnd - 2))
        Diagnostics.warn(Line, "line has invalid CRC, loading anyway");
      useRecord(type, p, lineEnd);
    }

    // A CR LF pair ends one line, so only line feeds are counted.
    p = lineEnd;
    while (p < end && (*p == '\r' || *p == '\n')) {
      if (*p == '\n')
        ++Line;
      ++p;
    }
  }

  closeSegment();
  for (SRECSegment &segment : Segments) {
    segment.data = Data.data() + segment.Offset;
    segment.dataEnd = segment.data + (segment.End - segment.Start);
  }
}

void SRECObjectFile::useRecord(unsigned type, const char *first,
                               const char *end) {
  const char *address = first + 4;
  unsigned bytes = addressBytes(type);
  switch (type) {
  case 1:
  case 2:
  case 3: {
    uint64_t start = hexNumber(address, bytes);
    if (Current.End <= Current.Start) {
      Current = SRECSegment(start, start, Data.size());
    } else if (start != Current.End) {
      closeSegment();
      Current = SRECSegment(start, start, Data.size());
    }
    for (const char *p = address + 2 * bytes; p < end - 2; p += 2) {
      Data.push_back(static_cast<unsigned char>(hexByte(p)));
      ++Current.End;
    }
    break;
  }
  case 7:
  case 8:
  case 9:
    StartAddress = hexNumber(address, bytes);
    break;
  default:
    // Header and record counts carry nothing for the image.
    break;
  }
}

void SRECObjectFile::closeSegment() {
  if (Current.End > Current.Start)
    Segments.push_back(Current);
  Current = SRECSegment();
}

const Segment *SRECObjectFile::getSegment(size_t index) const {
  return &Segments.at(index);
}

const Section *SRECObjectFile::getSection(size_t) const {
  throw std::runtime_error("cannot get get sections on srec");
}

} // namespace vorn
