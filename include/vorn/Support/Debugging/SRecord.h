//===- SRecord.h - Motorola S-record images: reader and writer --*- C++ -*-===//
//
// SRECObjectFile reads an S-record file into an object file whose segments
// are the runs of contiguous data records (S1, S2, S3) and whose start
// address comes from the last S7, S8 or S9 record. A malformed line never
// stops the reader: it is reported with its line number through the
// object's diagnostics engine and skipped, so the object file is always
// built.
//
// writeSrecImage writes memory ranges out as S3 records. It does not know
// about simulated memory: the bytes come from a reader function, so the
// memory front end passes one that reads through vorn_memoryRead, and the
// ranges are the plain-C region records of ImageLoading.h.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_SRECORD_H
#define VORN_SUPPORT_DEBUGGING_SRECORD_H

#include "vorn/Compiler.h"
#include "vorn/ImageLoading.h"

#ifdef __cplusplus

#include "vorn/Support/DiagnosticsEngine.h"
#include "vorn/Support/Debugging/SymbollessObjectFile.h"

#include <cstdio>
#include <functional>

namespace vorn {

/// A run of contiguous data records; its bytes live in the object file's
/// data array.
class VORN_API SRECSegment : public Segment {
public:
  uint64_t Start = 0;
  /// One past the last byte.
  uint64_t End = 0;
  /// Position of the first byte in the object file's data array.
  uint64_t Offset = 0;

  SRECSegment() = default;
  SRECSegment(uint64_t start, uint64_t end, uint64_t offset)
      : Start(start), End(end), Offset(offset) {}
  ~SRECSegment() override;

  std::string_view getName() const override { return {}; }
  uint64_t getStartAddress() const override { return Start; }
  uint64_t getPhysStartAddress() const override { return Start; }
  uint64_t getMemSize() const override { return End - Start; }
  bool isLoadable() const override { return true; }
};

class VORN_API SRECObjectFile : public SymbollessObjectFile {
public:
  /// The result of checking one line: the record type 0 to 9 (never 4), or
  /// Invalid.
  enum LineKind : unsigned { Invalid = 10 };

  /// Reads the whole buffer, reporting bad lines on standard error.
  explicit SRECObjectFile(std::unique_ptr<MemoryBuffer> buffer);
  /// Reads the whole buffer, reporting bad lines through \p diagnostics.
  SRECObjectFile(std::unique_ptr<MemoryBuffer> buffer,
                 DiagnosticsEngine diagnostics);
  ~SRECObjectFile() override;

  /// Checks the line [first, end) and reports what is wrong with it; the
  /// record type, or Invalid.
  unsigned lineType(const char *first, const char *end);

  size_t getNumSegments() const override { return Segments.size(); }
  const Segment *getSegment(size_t index) const override;
  /// Throws std::runtime_error: S-record files have no sections.
  const Section *getSection(size_t index) const override;

  DiagnosticsEngine &getDiagnostics() { return Diagnostics; }

private:
  void read();
  void useRecord(unsigned type, const char *first, const char *end);
  void closeSegment();

  unsigned Line = 1;
  std::vector<unsigned char> Data;
  DiagnosticsEngine Diagnostics;
  std::vector<SRECSegment> Segments;
  SRECSegment Current;
};

/// Copies up to \p size bytes of memory at \p address into \p buffer and
/// returns how many it copied.
using SrecMemoryReader =
    std::function<uint64_t(unsigned char *buffer, uint64_t address,
                           uint64_t size)>;

/// Writes \p regions (ended by an entry of Size all ones; null for none) to
/// \p out: an S0 header record, then the bytes of each region as S3 records
/// of up to 32 data bytes, addressed by the low 32 bits of the region
/// address plus the offset. No count or start record is written. Returns 0;
/// -1 when a region cannot be read completely (the records written so far
/// stay in the stream) or the stream fails.
VORN_API int writeSrecImage(std::FILE *out, const vorn_SrecRegion *regions,
                            const SrecMemoryReader &read);
/// The same into a new file at \p path (created or truncated); -1 also when
/// the file cannot be created.
VORN_API int writeSrecImage(const char *path, const vorn_SrecRegion *regions,
                            const SrecMemoryReader &read);

} // namespace vorn

#endif // __cplusplus

#endif
