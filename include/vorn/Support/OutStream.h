//===- OutStream.h - Console, file and string output streams ----*- C++ -*-===//
//
// Everything the system prints goes through OutStream rather than the
// standard library streams: it knows radix prefixes, pending field widths,
// metric and binary unit prefixes, real-number notations, ANSI colours and
// the coloured message tags. Formatting never allocates; each item is built
// in a small local buffer and handed to the sink's write().
//
// The one-shot settings (width, fill, base, hideBasePrefix, prefix) are
// consumed by the next item that uses them, so a caller sets them and then
// writes the item:
//
//   OutStream &os = vorn::outs();
//   os.base = OutStream::Hexadecimal; os.width = 8; os.fill = '0';
//   os << address << "\n";           // 0x0000beef, then decimal again
//
// Colours appear only on a stream that can show them (the two console
// streams) and only while the program option "no-color" is not given.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_OUTSTREAM_H
#define VORN_SUPPORT_OUTSTREAM_H

#include "vorn/Compiler.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>

struct vorn_Propval;

namespace vorn {

class VORN_API OutStream {
public:
  enum Notation : int32_t { Fixed = 0, Scientific = 1 };

  enum Base : int32_t { Binary = 0, Octal = 1, Decimal = 2, Hexadecimal = 3 };

  /// Foreground colours. The values are not in ANSI order: Blue is 3 with
  /// code 34 and Yellow is 4 with code 33.
  enum Color : int32_t {
    Black = 0,
    Red = 1,
    Green = 2,
    Blue = 3,
    Yellow = 4,
    Magenta = 5,
    Cyan = 6,
    White = 7
  };

  enum Style : int32_t { Normal = 0, Bold = 1, Reset = 2 };

  /// Unit prefixes. None writes nothing after a number; Unit writes a lone
  /// blank. The automatic modes are resolved per number and never printed.
  enum Prefix : int32_t {
    None = 0,
    Unit,
    Yocto,
    Zepto,
    Atto,
    Femto,
    Pico,
    Nano,
    Micro,
    Milli,
    Centi,
    Deci,
    Deca,
    Hecto,
    Kilo,
    Mega,
    Giga,
    Tera,
    Peta,
    Exa,
    Zetta,
    Yotta,
    Kibi,
    Mebi,
    Gibi,
    Tebi,
    Pebi,
    Exbi,
    Zebi,
    AutoDecimal,
    AutoBinary
  };

  /// Pending field width of the next padded item; 0 for none.
  int32_t width = 0;
  /// Pad character of the next padded item.
  char fill = ' ';
  /// Digits after the point for real numbers; 0 picks the notation's default.
  int32_t precision = 0;
  Notation notation = Fixed;
  /// Colour of the last message tag written.
  Color color = Black;
  /// Non-zero: the next integer is written without its radix prefix.
  int32_t hideBasePrefix = 0;
  /// Radix of the next integer.
  Base base = Decimal;
  /// The sink accepts ANSI escape sequences.
  bool colorCapable;
  /// Unit prefix of the next number.
  Prefix prefix = None;

  explicit OutStream(bool colorCapable) : colorCapable(colorCapable) {}
  OutStream(const OutStream &) = delete;
  OutStream &operator=(const OutStream &) = delete;

  /// Appends bytes to the sink.
  virtual void write(const char *data, size_t length) = 0;
  /// Pushes buffered bytes out.
  virtual void flush() = 0;
  virtual ~OutStream();

  /// One byte, unpadded; width and fill stay pending.
  OutStream &operator<<(char c) {
    write(&c, 1);
    return *this;
  }
  OutStream &operator<<(unsigned char c) { return *this << char(c); }
  OutStream &operator<<(signed char c) { return *this << char(c); }

  /// A null text writes nothing and leaves width and fill pending.
  OutStream &operator<<(const char *text);
  OutStream &operator<<(const std::string &text);
  OutStream &operator<<(const std::string &&text);

  OutStream &operator<<(long long value) {
    writeInt(long(value), true);
    return *this;
  }
  OutStream &operator<<(unsigned long long value) {
    writeUInt((unsigned long)value);
    return *this;
  }
  // The narrower integer types would otherwise be ambiguous between the
  // 64-bit and the real-number forms.
  OutStream &operator<<(int value) { return *this << (long long)value; }
  OutStream &operator<<(long value) { return *this << (long long)value; }
  OutStream &operator<<(unsigned value) {
    return *this << (unsigned long long)value;
  }
  OutStream &operator<<(unsigned long value) {
    return *this << (unsigned long long)value;
  }

  OutStream &operator<<(double value) {
    writeDouble(value);
    return *this;
  }

  /// A property value by its kind: numbers as numbers, objects by name,
  /// interface references as object:interface, texts in double quotes, and
  /// a placeholder for the kinds without a short form. Only the first
  /// item written is padded.
  OutStream &operator<<(const vorn_Propval &value);

  /// A negative value with isSigned set is written as "-" and its magnitude;
  /// anything else as the unsigned bits.
  void writeInt(long value, bool isSigned);
  /// Radix prefix, padding, digits and unit prefix.
  void writeUInt(unsigned long value);
  /// The value in the selected notation with a metric prefix.
  void writeDouble(double value);

  /// Optional bold sequence, then the colour's sequence; does not change
  /// the color member.
  OutStream &changeColor(Color color, bool bold = false);
  OutStream &changeStyle(Style style);
  OutStream &resetColor();

  /// The coloured tags, each followed by ": ".
  OutStream &error();
  OutStream &warn();
  OutStream &info();
  OutStream &notice();

private:
  /// True when colour sequences may be written now: the sink accepts them
  /// and "no-color" was not given.
  bool colorsEnabled() const;
  /// Writes width - n copies of fill when n is shorter than the width.
  void pad(size_t n);
  void resetPadding() {
    width = 0;
    fill = ' ';
  }
  void writePadded(const char *text, size_t length);
  void writeTag(Color tagColor, const char *sequence, const char *tag);
};

/// An OutStream over a standard-library output stream it does not own.
class VORN_API OSStream : public OutStream {
public:
  explicit OSStream(std::ostream &stream, bool colorCapable = false)
      : OutStream(colorCapable), stream(&stream) {}
  /// Flushes the wrapped stream.
  ~OSStream() override;

  void write(const char *data, size_t length) override;
  void flush() override;

protected:
  /// For streams that own their standard-library stream and set it once it
  /// is constructed.
  OSStream() : OutStream(false), stream(nullptr) {}

  std::ostream *stream;
};

/// An OutStream on a file, opened (truncated) by the constructor and closed
/// by the destructor. The file is opened by fs::openForWriting, so a target
/// that is not a regular file does not open. Writes to a file that did not
/// open are dropped.
class VORN_API FStream : public OSStream {
public:
  explicit FStream(const std::string &path);
  explicit FStream(const char *path);
  ~FStream() override;

  bool isOpen() const { return Buffer != nullptr; }
  /// Why the file did not open, or why a write failed; empty while all is
  /// well.
  const std::string &failure() const { return Failure; }
  /// Flushes and closes the file; false when it did not open or a write
  /// failed, with failure() saying why.
  bool close();

private:
  class FileBuffer;
  std::unique_ptr<FileBuffer> Buffer;
  std::unique_ptr<std::ostream> File;
  std::string Failure;
};

/// An OutStream that collects its text in memory.
class VORN_API SStream : public OSStream {
public:
  SStream();
  ~SStream() override;

  /// The text written so far.
  std::string str() const { return Text.str(); }

private:
  std::stringstream Text;
};

/// Symbols of the unit prefixes, indexed by OutStream::Prefix (None to
/// AutoDecimal's slot, which holds the never printed "Yi").
extern VORN_API const char *const PrefixNames[30];
/// Radix prefixes, indexed by OutStream::Base.
extern VORN_API const char *const BasePrefix[4];

/// The scale of a metric prefix (1.0 for None and Unit); 0.0 otherwise.
VORN_API double getMetricPower(OutStream::Prefix p);
/// The decimal exponent of Deca to Yotta; 0 otherwise.
VORN_API unsigned getDecimalWeight(OutStream::Prefix p);
/// True for Yocto to Yotta.
VORN_API bool isDecimalPrefix(OutStream::Prefix p);
/// True for Kibi to Zebi.
VORN_API bool isBinaryPrefix(OutStream::Prefix p);
/// The binary exponent of Kibi to Zebi; 0 otherwise.
VORN_API unsigned getBinaryWeight(OutStream::Prefix p);
/// p, with AutoDecimal and AutoBinary resolved as an integer would be.
VORN_API OutStream::Prefix getPrefix(unsigned long value, OutStream::Prefix p);
/// p, with AutoDecimal resolved as a real number would be.
VORN_API OutStream::Prefix getPrefix(double value, OutStream::Prefix p);

/// The process-wide stream on standard output. Usable from any static
/// initialiser and from destructors at exit.
VORN_API OutStream &outs();
/// The process-wide stream on standard error.
VORN_API OutStream &errs();

} // namespace vorn

VORN_EXTERN_C_BEGIN

/// Formats into a 1024-byte buffer (longer text is cut to 1023 characters)
/// and writes it to standard output, padded to the pending width. Returns
/// the untruncated length. No line break is added.
VORN_API int vorn_printf(const char *format, ...) VORN_PRINTF(1, 2);
/// As vorn_printf, on standard error; no tag is added.
VORN_API int vorn_printwarn(const char *format, ...) VORN_PRINTF(1, 2);
/// As vorn_printf, on standard error.
VORN_API int vorn_printerr(const char *format, ...) VORN_PRINTF(1, 2);
/// The "warning" tag, the location (file:line:column, file:line, file, or
/// nothing when file is null) and the message, on standard error.
VORN_API int vorn_printDiagnosticWarning(const char *file, unsigned line,
                                         unsigned column, const char *format,
                                         ...) VORN_PRINTF(4, 5);
/// As vorn_printDiagnosticWarning with the "error" tag.
VORN_API int vorn_printDiagnosticError(const char *file, unsigned line,
                                       unsigned column, const char *format,
                                       ...) VORN_PRINTF(4, 5);

VORN_EXTERN_C_END

#endif
