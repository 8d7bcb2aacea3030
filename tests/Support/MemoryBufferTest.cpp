//===- MemoryBufferTest.cpp - Byte ranges and typed byte readers ----------===//

#include "vorn/Support/MemoryBuffer.h"
#include "vorn/Support/MemoryBufferStream.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>

using namespace vorn;
using utils::MemoryBufferStream;
using utils::VectorStream;
using vorn::test::readWhole;
using vorn::test::TempDir;

namespace {

using Bytes = std::vector<unsigned char>;

/// A view over \p bytes, which must outlive it.
MemoryBuffer viewOf(const Bytes &bytes) {
  // The end pointer is one past the last byte, unlike the inclusive end that getBuffer takes.
  return MemoryBuffer(bytes.data(), bytes.data() + bytes.size());
}

/// Runs \p action and returns the message of the exception of type E it
/// throws; a different exception or none fails the test.
template <typename E, typename Action> std::string messageOf(Action action) {
  // The handler for E has to come before the one for std::exception, which would otherwise take E
  // as well. Classes derived from E match too: a std::system_error passes as a std::runtime_error,
  // so callers that care also compare the text.
  try {
    action();
  } catch (const E &error) {
    return error.what();
  } catch (const std::exception &other) {
    // ADD_FAILURE does not stop the test, so the caller goes on with the empty string returned
    // here.
    ADD_FAILURE() << "unexpected exception: " << other.what();
    return "";
  }
  ADD_FAILURE() << "nothing thrown";
  return "";
}

//===----------------------------------------------------------------------===//
// Buffers
//===----------------------------------------------------------------------===//

TEST(MemoryBufferTest, SliceIsAViewInsideTheBuffer) {
  Bytes bytes = {1, 2, 3, 4, 5, 6};
  MemoryBuffer buffer = viewOf(bytes);

  MemoryBuffer middle = buffer.getSlice(2, 3);
  EXPECT_EQ(middle.start, bytes.data() + 2);
  EXPECT_EQ(middle.size(), 3u);
  EXPECT_EQ(buffer.getSlice(4, 2).end, buffer.end) << "ends exactly at end";
  EXPECT_EQ(buffer.getSlice(5, 0).size(), 0u);

  // The offset is judged before the size and must be below the buffer's size of 6, so {6, 0} is
  // refused although it asks for nothing. {4, 3} would end at 7. For {1, SIZE_MAX} the sum of
  // offset and size wraps to 0, so a check that simply added the two would let it through.
  struct Case {
    size_t offset, size;
    const char *message;
  } cases[] = {
      {6, 0, "membuffer slice invalid index"},
      {7, 1, "membuffer slice invalid index"},
      {SIZE_MAX, 1, "membuffer slice invalid index"},
      {4, 3, "membuffer slice invalid size"},
      {1, SIZE_MAX, "membuffer slice invalid size"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "," + std::to_string(c.size));
    EXPECT_EQ(messageOf<std::runtime_error>(
                  [&] { buffer.getSlice(c.offset, c.size); }),
              c.message);
  }
  // An empty buffer has no valid offset, not even 0 with size 0.
  EXPECT_EQ(
      messageOf<std::runtime_error>([] { MemoryBuffer().getSlice(0, 0); }),
      "membuffer slice invalid index");
}

TEST(MemoryBufferTest, GetBufferTakesTheLastByteInclusive) {
  char text[] = "abcdef";
  // Since the second pointer names the last byte, equal pointers mean one byte and an empty range
  // cannot be expressed. A last byte before the first yields null instead of an exception.
  EXPECT_EQ(MemoryBuffer::getBuffer(text + 1, text), nullptr);
  EXPECT_EQ(MemoryBuffer::getBufferCopy(text + 1, text), nullptr);

  auto one = MemoryBuffer::getBuffer(text, text);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->size(), 1u);
  EXPECT_EQ(static_cast<const void *>(one->start), text) << "not copied";

  auto copy = MemoryBuffer::getBufferCopy(text, text + 5);
  ASSERT_NE(copy, nullptr);
  // Altering the source after the copy was made proves that the copy holds its own bytes.
  text[0] = 'X';
  EXPECT_EQ(std::string(copy->start, copy->end), "abcdef");

  unsigned char raw[] = {9, 8, 7};
  auto view = MemoryBuffer::getBuffer(raw, raw + 2);
  ASSERT_NE(view, nullptr);
  // The inclusive raw + 2 is turned into the exclusive end raw + 3 that size() and iteration rely
  // on.
  EXPECT_EQ(view->end, raw + 3);
}

TEST(MemoryBufferTest, MapAndReadFiles) {
  TempDir dir;
  // The length of 10 is given explicitly because the literal begins with a zero byte, where
  // construction from a plain C string would stop.
  std::string content = std::string("\0\x01\xff mapped", 10) + "\n";
  std::string file = dir.write("data.bin", content);

  for (bool writable : {false, true}) {
    SCOPED_TRACE(writable);
    auto mapped = MemoryBuffer::mapFile(file.c_str(), writable);
    EXPECT_EQ(std::string(mapped->start, mapped->end), content);
    // The downcast is unchecked, so it depends on mapFile returning a MappedMemoryBuffer for both
    // values of writable.
    EXPECT_GE(static_cast<MappedMemoryBuffer &>(*mapped).fd, 0);
  }

  auto read = MemoryBuffer::readFile(file.c_str());
  EXPECT_EQ(std::string(read->start, read->end), content);
  // An empty file is a valid, zero-sized result here, whereas mapFile rejects one.
  EXPECT_EQ(MemoryBuffer::readFile(dir.write("empty", "").c_str())->size(), 0u);

  unsigned char block[] = {1, 2, 3};
  DataMemoryBuffer data(block, sizeof block);
  // Changing the array after construction shows that DataMemoryBuffer copied it: start[0] is still
  // 1.
  block[0] = 0;
  EXPECT_EQ(data.size(), 3u);
  EXPECT_EQ(data.start[0], 1);
}

TEST(MemoryBufferTest, WritableMappingIsAPrivateCopy) {
  TempDir dir;
  std::string file = dir.write("data.bin", "original");
  auto mapped = MemoryBuffer::mapFile(file.c_str(), true);
  // start points to const bytes even when the mapping is writable, hence the cast. With a
  // read-only mapping this store would fault.
  const_cast<unsigned char *>(mapped->start)[0] = 'O';
  EXPECT_EQ(mapped->start[0], 'O');
  // Releases the buffer before the file is read back, so the comparison also covers whatever its
  // destruction might have written.
  mapped.reset();
  EXPECT_EQ(readWhole(file), "original");
}

TEST(MemoryBufferTest, FileLoadingErrors) {
  TempDir dir;
  std::string empty = dir.write("empty", "");
  std::string missing = dir / "missing";
  std::string directory = dir.makeDir("sub");

  EXPECT_EQ(messageOf<std::length_error>(
                [&] { MemoryBuffer::mapFile(empty.c_str(), false); }),
            "mapped file has no length");
  // A missing file is reported in the same words as an empty one, so callers cannot tell the two
  // apart by the message.
  EXPECT_EQ(messageOf<std::length_error>(
                [&] { MemoryBuffer::mapFile(missing.c_str(), false); }),
            "mapped file has no length");
  // Only the type and a non-empty message are checked, because the wording of a system error
  // depends on the platform.
  EXPECT_FALSE(messageOf<std::system_error>([&] {
                 MemoryBuffer::mapFile(directory.c_str(), false);
               }).empty());

  std::string unreadable = dir.write("unreadable", "secret", 0000);
  // Root can open a file whatever its permission bits are, so the expected error exists only for
  // other users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(messageOf<std::system_error>([&] {
                   MemoryBuffer::mapFile(unreadable.c_str(), false);
                 }).empty());
  }

  // Unlike mapFile, readFile gives one message for both a missing path and a directory.
  for (const std::string &path : {missing, directory}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(messageOf<std::runtime_error>(
                  [&] { MemoryBuffer::readFile(path.c_str()); }),
              "could not open file");
  }
}

//===----------------------------------------------------------------------===//
// Fixed-width reads and strings
//===----------------------------------------------------------------------===//

TEST(MemoryBufferStreamTest, FixedWidthReadsInBothByteOrders) {
  // The expected numbers assume a little-endian host: without swapping, 12 34 reads as 0x3412,
  // with swapping as 0x1234. The final 0x80 lies outside the first eight bytes and serves the
  // signed one-byte read.
  Bytes bytes = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0x80};
  for (bool swap : {false, true}) {
    SCOPED_TRACE(swap);
    MemoryBufferStream s(viewOf(bytes));
    s.swapBytes = swap;
    uint16_t u16;
    s >> u16;
    EXPECT_EQ(u16, swap ? 0x1234 : 0x3412);
    s.position = 0;
    uint32_t u32;
    s >> u32;
    EXPECT_EQ(u32, swap ? 0x12345678u : 0x78563412u);
    s.position = 0;
    unsigned long u64;
    s >> u64;
    EXPECT_EQ(u64, swap ? 0x123456789abcdef0ul : 0xf0debc9a78563412ul);
    EXPECT_EQ(s.position, 8u);
    // Position 8 holds 0x80, which is -128 in either mode since a single byte has no order.
    int8_t i8;
    s >> i8;
    EXPECT_EQ(i8, -128);
    // Bytes 4 to 7 have the top bit set at both ends (0x9a and 0xf0), so the signed result is
    // negative in both byte orders.
    s.position = 4;
    int32_t i32;
    s >> i32;
    EXPECT_EQ(i32, swap ? int32_t(0x9abcdef0) : int32_t(0xf0debc9a));
  }
}

TEST(MemoryBufferStreamTest, ReadPastTheEndThrowsAndKeepsPosition) {
  Bytes bytes = {1, 2, 3};
  MemoryBufferStream s(viewOf(bytes));
  uint32_t u32;
  EXPECT_EQ(messageOf<std::runtime_error>([&] { s >> u32; }),
            "invalid index for buffer.at()");
  EXPECT_EQ(s.position, 0u);
  // The failed four-byte read consumed nothing, so a narrower read still starts at the first byte.
  uint8_t u8;
  s >> u8;
  EXPECT_EQ(u8, 1);
  EXPECT_EQ(s.position, 1u);

  // Far beyond the end, by a position set by hand.
  s.position = UINT64_MAX - 1;
  // Adding the two bytes of this read to the position UINT64_MAX - 1 wraps to 0. A bound check
  // written as position + size <= length would accept it and read far outside the buffer.
  uint16_t u16;
  EXPECT_EQ(messageOf<std::runtime_error>([&] { s >> u16; }),
            "invalid index for buffer.at()");
  EXPECT_EQ(s.position, UINT64_MAX - 1);

  // A failed read keeps its mode, too.
  s.position = 1;
  unsigned long u64;
  // Two bytes are left from position 1, too few for an offset of either four or eight bytes. A
  // successful read would have put type back to Plain.
  EXPECT_THROW(s >> MemoryBufferStream::Offset >> u64, std::runtime_error);
  EXPECT_EQ(s.type, MemoryBufferStream::Offset);
  EXPECT_EQ(s.position, 1u);
}

TEST(MemoryBufferStreamTest, Strings) {
  Bytes terminated = {'a', 'b', 0, 'c', 0};
  MemoryBufferStream s(viewOf(terminated));
  // The old text shows that a read replaces the string instead of appending to it.
  std::string text = "old";
  s >> text;
  EXPECT_EQ(text, "ab");
  // Two characters plus the terminator: the zero byte is consumed but not stored, so the next read
  // starts at 'c'.
  EXPECT_EQ(s.position, 3u);
  s >> text;
  EXPECT_EQ(text, "c");

  Bytes open = {'a', 'b'};
  MemoryBufferStream t(viewOf(open));
  // A string read without a terminator is not undone as a fixed-width one is: the characters found
  // stay in text and the position stays at the end, here 2.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t >> text; }),
            "invalid index for buffer.at()");
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(t.position, 2u);

  VectorStream v(open);
  // VectorStream signals a short read with std::out_of_range, which is a std::logic_error, so a
  // handler for std::runtime_error does not catch it.
  EXPECT_THROW(v >> text, std::out_of_range);
  EXPECT_EQ(text, "ab");
}

//===----------------------------------------------------------------------===//
// DWARF offsets and initial lengths
//===----------------------------------------------------------------------===//

TEST(MemoryBufferStreamTest, UnitLengthSettlesTheOffsetSize) {
  // The escape 0xffffffff announces a 64-bit unit. Its length follows in eight bytes, least
  // significant first, then an eight-byte offset: 4 + 8 + 8 = 20 bytes in all.
  Bytes dwarf64 = {0xff, 0xff, 0xff, 0xff, 8,    7,    6,    5,    4,    3,
                   2,    1,    0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  MemoryBufferStream s(viewOf(dwarf64));
  unsigned long length, offset;
  s >> MemoryBufferStream::UnitLength >> length;
  EXPECT_EQ(length, 0x0102030405060708ul);
  EXPECT_TRUE(s.dwarf64);
  EXPECT_EQ(s.type, MemoryBufferStream::Plain);
  // Offset has no width of its own; it takes eight bytes here because the unit length has just set
  // dwarf64. Reading the offset before the length would use the wrong width.
  s >> MemoryBufferStream::Offset >> offset;
  EXPECT_EQ(offset, 0x8877665544332211ul);
  EXPECT_EQ(s.position, 20u);

  Bytes dwarf32 = {0x10, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff};
  MemoryBufferStream t(viewOf(dwarf32));
  // Preset to the opposite value to prove that a 32-bit length clears the flag, so a stream can go
  // from a 64-bit unit to a 32-bit one.
  t.dwarf64 = true;
  t >> MemoryBufferStream::UnitLength >> length;
  EXPECT_EQ(length, 16u);
  EXPECT_FALSE(t.dwarf64);
  long signedOffset;
  t >> MemoryBufferStream::Offset >> signedOffset;
  EXPECT_EQ(signedOffset, -2) << "a 32-bit signed offset is sign-extended";
  t.position = 4;
  t >> MemoryBufferStream::Offset >> offset;
  EXPECT_EQ(offset, 0xfffffffeul) << "the unsigned one is zero-extended";

  // 0xffffffff without its eight bytes: nothing moves, nothing is settled.
  Bytes cut = {0xff, 0xff, 0xff, 0xff, 1, 2, 3};
  MemoryBufferStream u(viewOf(cut));
  EXPECT_EQ(messageOf<std::runtime_error>(
                [&] { u >> MemoryBufferStream::UnitLength >> length; }),
            "invalid index for buffer.at()");
  EXPECT_EQ(u.position, 0u);
  EXPECT_FALSE(u.dwarf64);
}

TEST(VectorStreamTest, OffsetsAndFixedReads) {
  Bytes bytes = {0xfe, 0xff, 0xff, 0xff, 1, 0, 0, 0};
  VectorStream v(bytes);
  // The same eight bytes are read in two widths. The first four, fe ff ff ff, give -2 as a signed
  // 32-bit offset; all eight give 0x1fffffffe, where the 1 from the fifth byte lands above bit 31.
  long value;
  v >> VectorStream::Offset >> value;
  EXPECT_EQ(value, -2);
  v.position = 0;
  v.dwarf64 = true;
  v >> VectorStream::Offset >> value;
  EXPECT_EQ(value, 0x1fffffffeL);
  v.position = 0;
  v.swapBytes = true;
  uint16_t u16;
  v >> u16;
  // The bytes fe ff would read as 0xfffe without swapping on a little-endian host.
  EXPECT_EQ(u16, 0xfeff);

  // Two of the eight bytes remain, so the four-byte read has to fail and leave the position alone.
  v.position = 6;
  uint32_t u32;
  EXPECT_THROW(v >> u32, std::out_of_range);
  EXPECT_EQ(v.position, 6u);
}

//===----------------------------------------------------------------------===//
// LEB128
//===----------------------------------------------------------------------===//

struct LEBCase {
  // The encoding alone; the tests for valid cases append a byte of their own to see where decoding
  // stops.
  Bytes bytes;
  // Decides the decoder and thereby the meaning: the single byte 0x7f is 127 unsigned but -1
  // signed.
  bool isSigned;
  long value; // the bits of the unsigned value for unsigned cases
};

// The examples of the DWARF 4 standard (figures 22 and 23), then the edges
// of the 64-bit range, which take ten bytes.
const LEBCase ValidLEB[] = {
    {{2}, false, 2},
    {{127}, false, 127},
    {{0x80, 1}, false, 128},
    {{0x81, 1}, false, 129},
    {{0x82, 1}, false, 130},
    {{0xb9, 0x64}, false, 12857},
    {{0xe5, 0x8e, 0x26}, false, 624485},
    {{0x80, 0x80, 0x80, 0x80, 0x80, 0x20}, false, 1L << 40},
    {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}, false, -1L},
    {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},
     false,
     LONG_MIN},
    {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, false, 0},
    {{2}, true, 2},
    {{0x7e}, true, -2},
    {{0xff, 0x00}, true, 127},
    {{0x81, 0x7f}, true, -127},
    {{0x80, 0x01}, true, 128},
    {{0x80, 0x7f}, true, -128},
    {{0x81, 0x01}, true, 129},
    {{0xff, 0x7e}, true, -129},
    {{0x7f}, true, -1},
    {{0xe5, 0x8e, 0x26}, true, 624485},
    {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00},
     true,
     LONG_MAX},
    {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7f},
     true,
     LONG_MIN},
    {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}, true, -1},
};

// Unterminated within the bytes there are, longer than ten bytes, or a
// tenth byte with bits beyond bit 63.
const LEBCase InvalidLEB[] = {
    {{}, false, 0},
    {{0x80}, false, 0},
    {{0xe5, 0x8e}, true, 0},
    {Bytes(10, 0x80), false, 0},
    {Bytes(10, 0x80), true, 0},
    {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02}, false, 0},
    {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}, false, 0},
    {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, true, 0},
    {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x3f}, true, 0},
};

std::string describe(const LEBCase &c) {
  std::ostringstream text;
  // std::hex stays in force for the whole stream, so the bytes below print in hexadecimal. They
  // are converted to unsigned there because an unsigned char would print as a character.
  text << (c.isSigned ? "signed" : "unsigned") << std::hex;
  for (unsigned char b : c.bytes)
    text << ' ' << unsigned(b);
  return text.str();
}

TEST(LEB128Test, FreeDecoders) {
  // Each byte gives seven bits, lowest group first, and a set top bit means more follow. e5 8e 26
  // is 0x65 + (0x0e << 7) + (0x26 << 14) = 101 + 1792 + 622592 = 624485. For signed values bit 6
  // of the last byte is the sign: 81 7f is 1 + 16256 = 16257 in 14 bits, and subtracting 16384
  // gives -127.
  for (const LEBCase &c : ValidLEB) {
    SCOPED_TRACE(describe(c));
    Bytes withTail = c.bytes;
    // The tail has its top bit clear, so a decoder that ran one byte too far would still stop
    // there and succeed; the cursor checks below would expose it.
    withTail.push_back(0x55);
    const unsigned char *cursor = withTail.data();
    // The decoders are exercised with a raw pointer and with a vector iterator, and both must
    // advance by the same distance.
    auto iterator = withTail.cbegin();
    if (c.isSigned) {
      // No case expects 99, so an output left unwritten cannot pass for a result.
      long value = 99;
      EXPECT_TRUE(utils::decodeSLEB128(
          cursor, withTail.data() + withTail.size(), value));
      EXPECT_EQ(value, c.value);
      EXPECT_TRUE(utils::decodeSLEB128(iterator, withTail.cend(), value));
      EXPECT_EQ(value, c.value);
    } else {
      unsigned long value = 99;
      EXPECT_TRUE(utils::decodeULEB128(
          cursor, withTail.data() + withTail.size(), value));
      EXPECT_EQ(value, (unsigned long)c.value);
      EXPECT_TRUE(utils::decodeULEB128(iterator, withTail.cend(), value));
      EXPECT_EQ(value, (unsigned long)c.value);
    }
    EXPECT_EQ(cursor, withTail.data() + c.bytes.size());
    EXPECT_EQ(iterator, withTail.cbegin() + std::ptrdiff_t(c.bytes.size()));
  }
  // The tenth byte starts at bit 63, which leaves room for one bit. Unsigned, 0x02 would need bit
  // 64. Signed, the byte has to be all sign, 0x00 or 0x7f; 0x01 would set bit 63 while its own
  // sign bit says positive.
  for (const LEBCase &c : InvalidLEB) {
    SCOPED_TRACE(describe(c));
    const unsigned char *cursor = c.bytes.data();
    const unsigned char *end = c.bytes.data() + c.bytes.size();
    bool decoded;
    if (c.isSigned) {
      long value;
      decoded = utils::decodeSLEB128(cursor, end, value);
    } else {
      unsigned long value;
      decoded = utils::decodeULEB128(cursor, end, value);
    }
    EXPECT_FALSE(decoded);
    // After a failure the cursor's place is left open, except that it must not have passed the
    // end.
    EXPECT_LE(cursor, end);
  }
}

TEST(LEB128Test, StreamReads) {
  for (const LEBCase &c : ValidLEB) {
    SCOPED_TRACE(describe(c));
    Bytes withTail = c.bytes;
    withTail.push_back(0x55);
    // This stream views withTail in place, so the vector must stay unchanged while it is being
    // read.
    MemoryBufferStream s(viewOf(withTail));
    VectorStream v(withTail);
    if (c.isSigned) {
      long fromBuffer, fromVector;
      s >> MemoryBufferStream::LEB128 >> fromBuffer;
      v >> VectorStream::LEB128 >> fromVector;
      EXPECT_EQ(fromBuffer, c.value);
      EXPECT_EQ(fromVector, c.value);
    } else {
      unsigned long fromBuffer, fromVector;
      s >> MemoryBufferStream::LEB128 >> fromBuffer;
      v >> VectorStream::LEB128 >> fromVector;
      EXPECT_EQ(fromBuffer, (unsigned long)c.value);
      EXPECT_EQ(fromVector, (unsigned long)c.value);
    }
    EXPECT_EQ(s.position, c.bytes.size());
    EXPECT_EQ(v.position, c.bytes.size());
    // LEB128 applies to one successful read; the mode is Plain again before the tail is fetched as
    // an ordinary byte.
    EXPECT_EQ(s.type, MemoryBufferStream::Plain);
    uint8_t tail;
    s >> tail;
    EXPECT_EQ(tail, 0x55);
  }
}

TEST(LEB128Test, FailedStreamReadsThrowAndKeepPosition) {
  for (const LEBCase &c : InvalidLEB) {
    SCOPED_TRACE(describe(c));
    MemoryBufferStream s(viewOf(c.bytes));
    VectorStream v(c.bytes);
    std::string fromBuffer, fromVector;
    if (c.isSigned) {
      long value;
      // The two streams word the same failure differently: MemoryBufferStream has one message for
      // both signs, while VectorStream names the kind it was decoding.
      fromBuffer = messageOf<std::runtime_error>(
          [&] { s >> MemoryBufferStream::LEB128 >> value; });
      fromVector = messageOf<std::runtime_error>(
          [&] { v >> VectorStream::LEB128 >> value; });
      EXPECT_EQ(fromVector, "sleb128 found");
    } else {
      unsigned long value;
      fromBuffer = messageOf<std::runtime_error>(
          [&] { s >> MemoryBufferStream::LEB128 >> value; });
      fromVector = messageOf<std::runtime_error>(
          [&] { v >> VectorStream::LEB128 >> value; });
      EXPECT_EQ(fromVector, "uleb128 found");
    }
    EXPECT_EQ(fromBuffer, "invalid die code");
    EXPECT_EQ(s.position, 0u);
    EXPECT_EQ(v.position, 0u);
    // The mode survives a failure, so a caller that catches the exception and goes on would still
    // be reading LEB128.
    EXPECT_EQ(s.type, MemoryBufferStream::LEB128);
  }
}

//===----------------------------------------------------------------------===//
// A real target object
//===----------------------------------------------------------------------===//

/// What the tests read of an ELF32 object: the header words and the first
/// unit header of .debug_info.
struct ElfFacts {
  unsigned char ident[16];
  // The stream takes the number of bytes to read from the type of the destination. These widths
  // must therefore match the ELF32 header; changing one would shift every field read after it.
  uint16_t type, machine, ehsize, phentsize, phnum, shentsize, shnum, shstrndx;
  uint32_t version, entry, phoff, shoff, flags;
  // Wide enough for the 64-bit form too; the number of bytes consumed comes from the stream's
  // mode, not from this type.
  unsigned long unitLength;
  bool dwarf64;
  uint16_t unitVersion;
  unsigned long abbrevOffset;
  uint8_t addressSize;
  unsigned long firstAbbrevCode;
};

/// Reads an ELF32 object of either byte order with nothing but the stream,
/// so every bound of a corrupt file is the stream's to check.
ElfFacts readElf(const MemoryBuffer &file) {
  ElfFacts facts = {};
  MemoryBufferStream s(file);
  // Single bytes have no order, so the identification can be read before the byte order is known.
  for (unsigned char &byte : facts.ident)
    s >> byte;
  // The literal is split because E is a hexadecimal digit and would otherwise become part of the
  // \x7f escape. The fifth byte is the file class, where 1 stands for 32-bit.
  if (std::memcmp(facts.ident,
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      facts.ident[4] != 1)
    throw std::runtime_error("not an ELF32 object");
  // The sixth byte is 2 for big-endian data, which needs swapping on a little-endian host. It has
  // to be applied before the first field wider than a byte.
  s.swapBytes = facts.ident[5] == 2;
  // The chain follows the order in the file, not the order of the members: 16 identification
  // bytes, two halfwords, five words and six halfwords make the 52 bytes of the header.
  s >> facts.type >> facts.machine >> facts.version >> facts.entry >>
      facts.phoff >> facts.shoff >> facts.flags >> facts.ehsize >>
      facts.phentsize >> facts.phnum >> facts.shentsize >> facts.shnum >>
      facts.shstrndx;

  // Fetches one 32-bit word of a section header by its index: 0 is the name, 4 the file offset, 5
  // the size. It moves the position of s, so whoever uses s afterwards sets the position anew.
  auto sectionField = [&](unsigned index, unsigned field) {
    // Computed in 64 bits so that a huge offset from a corrupt file stays huge and fails the
    // stream's bound check. In 32 bits it could wrap to a place inside the file.
    s.position =
        uint64_t(facts.shoff) + uint64_t(index) * facts.shentsize + field * 4;
    uint32_t value;
    s >> value;
    return value;
  };
  // Section names are offsets into the string table that shstrndx selects, so its place in the
  // file is needed before the loop can compare a name.
  uint32_t namesOffset = sectionField(facts.shstrndx, 4);
  for (unsigned index = 0; index < facts.shnum; ++index) {
    uint32_t nameOffset = sectionField(index, 0);
    s.position = uint64_t(namesOffset) + nameOffset;
    std::string name;
    s >> name;
    if (name != ".debug_info")
      continue;
    uint32_t offset = sectionField(index, 4), size = sectionField(index, 5);
    MemoryBufferStream info(file, offset, size);
    // info is a separate stream, so the byte order found in the header has to be handed to it
    // before its first read.
    info.swapBytes = s.swapBytes;
    // The unit length comes first in the file and also settles dwarf64, which decides how wide the
    // abbreviation offset read below is.
    info >> MemoryBufferStream::UnitLength >> facts.unitLength;
    facts.dwarf64 = info.dwarf64;
    // Offset and LEB128 each cover just the next value, so the address size between them is read
    // as a plain byte. The abbreviation code directly follows the unit header.
    info >> facts.unitVersion >> MemoryBufferStream::Offset >>
        facts.abbrevOffset >> facts.addressSize >> MemoryBufferStream::LEB128 >>
        facts.firstAbbrevCode;
    return facts;
  }
  throw std::runtime_error("no .debug_info");
}

#ifdef VORN_SPARC_DWARF_SAMPLE

/// The "Key: value" lines of the readelf dump: the ELF header's under their
/// keys, the first unit header's under "unit " and the key, and the first
/// DIE's abbreviation number under "Abbrev Number".
std::map<std::string, std::string> readelfFields() {
  std::map<std::string, std::string> fields;
  std::istringstream dump(readWhole(VORN_SPARC_DWARF_SAMPLE_READELF));
  std::string line, group;
  while (std::getline(dump, line)) {
    if (line.find("Compilation Unit @ offset 0:") != std::string::npos) {
      // The prefix keeps the unit's keys apart from the ELF header's: both have a "Version", and
      // the second is stored as "unit Version".
      group = "unit ";
      continue;
    }
    size_t abbrev = line.find("Abbrev Number: ");
    if (abbrev != std::string::npos) {
      // "Abbrev Number: " is 15 characters long, so the value runs from there to the next space.
      // Stopping at the first match leaves later entries out.
      fields["Abbrev Number"] =
          line.substr(abbrev + 15, line.find(' ', abbrev + 15) - abbrev - 15);
      break;
    }
    size_t colon = line.find(':');
    size_t first = line.find_first_not_of(' ');
    // Skips lines without a colon or without a key before it. For a blank line both searches
    // return npos.
    if (colon == std::string::npos || first >= colon)
      continue;
    size_t valueStart = line.find_first_not_of(' ', colon + 1);
    std::string value =
        valueStart == std::string::npos ? "" : line.substr(valueStart);
    // The Magic value is compared as a whole string, so blanks at the end of the line would break
    // the match.
    while (!value.empty() && value.back() == ' ')
      value.pop_back();
    // emplace keeps the first value when a key occurs again, unlike assignment through operator[].
    fields.emplace(group + line.substr(first, colon - first), value);
  }
  return fields;
}

unsigned long number(const std::string &text) {
  // Base 0 accepts decimal and 0x-prefixed text, and parsing stops at the first character that
  // does not fit, so "52 (bytes)" gives 52. Text without a leading number throws, which is also
  // what an absent key leads to, since operator[] yields an empty string.
  return std::stoul(text, nullptr, 0);
}

TEST(SparcObjectTest, HeaderAndUnitAgreeWithReadelf) {
  auto file = MemoryBuffer::mapFile(VORN_SPARC_DWARF_SAMPLE, false);
  ElfFacts facts = readElf(*file);
  std::map<std::string, std::string> dump = readelfFields();
  // One key from each of the three groups that readelfFields collects. The assertion is fatal, so
  // an unusable dump ends the test before the lookups below.
  ASSERT_TRUE(dump.count("Magic") && dump.count("unit Length") &&
              dump.count("Abbrev Number"))
      << "unexpected readelf output in " VORN_SPARC_DWARF_SAMPLE_READELF;

  // What -m32 -gdwarf-4 always gives on SPARC, whatever the compiler version.
  EXPECT_EQ(facts.ident[4], 1) << "ELF32";
  EXPECT_EQ(facts.ident[5], 2) << "big-endian";
  EXPECT_EQ(facts.type, 1) << "relocatable";
  EXPECT_EQ(facts.machine, 18) << "SPARC v8+";
  EXPECT_EQ(facts.ehsize, 52);
  EXPECT_EQ(facts.shentsize, 40);
  EXPECT_FALSE(facts.dwarf64);
  EXPECT_EQ(facts.unitVersion, 4);
  EXPECT_EQ(facts.addressSize, 4);
  EXPECT_EQ(facts.firstAbbrevCode, 1u);

  // What this object holds, as binutils sees it.
  std::ostringstream magic;
  // Rebuilds readelf's form of the identification: two lowercase hexadecimal digits per byte,
  // separated by one space, beginning "7f 45 4c 46".
  for (unsigned i = 0; i < 16; ++i)
    magic << (i ? " " : "") << std::hex << (facts.ident[i] < 16 ? "0" : "")
          << unsigned(facts.ident[i]);
  EXPECT_EQ(magic.str(), dump["Magic"]);
  EXPECT_EQ(facts.version, number(dump["Version"]));
  EXPECT_EQ(facts.entry, number(dump["Entry point address"]));
  EXPECT_EQ(facts.phoff, number(dump["Start of program headers"]));
  EXPECT_EQ(facts.shoff, number(dump["Start of section headers"]));
  EXPECT_EQ(facts.flags, number(dump["Flags"]));
  EXPECT_EQ(facts.ehsize, number(dump["Size of this header"]));
  EXPECT_EQ(facts.phentsize, number(dump["Size of program headers"]));
  EXPECT_EQ(facts.phnum, number(dump["Number of program headers"]));
  EXPECT_EQ(facts.shentsize, number(dump["Size of section headers"]));
  EXPECT_EQ(facts.shnum, number(dump["Number of section headers"]));
  EXPECT_EQ(facts.shstrndx, number(dump["Section header string table index"]));
  EXPECT_EQ(facts.unitLength, number(dump["unit Length"]));
  // number() ignores what follows the digits, so the 32-bit mark beside the length is checked on
  // its own; it corresponds to dwarf64 being false.
  EXPECT_NE(dump["unit Length"].find("(32-bit)"), std::string::npos);
  EXPECT_EQ(facts.unitVersion, number(dump["unit Version"]));
  EXPECT_EQ(facts.abbrevOffset, number(dump["unit Abbrev Offset"]));
  EXPECT_EQ(facts.addressSize, number(dump["unit Pointer Size"]));
  EXPECT_EQ(facts.firstAbbrevCode, number(dump["Abbrev Number"]));
}

// Every cut of the object and a garbage section table end in an exception
// of the reader, never in a read outside the bytes (the sanitizer build
// shows the latter).
TEST(SparcObjectTest, TruncatedOrCorruptObjectsThrow) {
  auto file = MemoryBuffer::mapFile(VORN_SPARC_DWARF_SAMPLE, false);
  ElfFacts whole = readElf(*file);
  // The reader's last need is the name table's offset in the final section
  // header; every shorter cut must fail.
  ASSERT_EQ(whole.shstrndx + 1u, whole.shnum);
  // The offset is word 4 of a section header, bytes 16 to 19, so 20 bytes of the last header must
  // be present.
  size_t needed = whole.shoff + size_t(whole.shstrndx) * whole.shentsize + 20;
  ASSERT_LE(needed, file->size());
  // getBufferCopy takes the last byte inclusively, hence the - 1 to copy exactly the needed bytes.
  EXPECT_NO_THROW(readElf(*MemoryBuffer::getBufferCopy(
      reinterpret_cast<const char *>(file->start),
      reinterpret_cast<const char *>(file->start) + needed - 1)));
  // Starts at 1 because the inclusive end cannot describe an empty copy, then goes on with 8, 15
  // and so forth.
  for (size_t length = 1; length < needed; length += 7) {
    auto cut = MemoryBuffer::getBufferCopy(
        reinterpret_cast<const char *>(file->start),
        reinterpret_cast<const char *>(file->start) + length - 1);
    // std::runtime_error covers both the stream's bound errors and those readElf throws itself, so
    // either way of failing counts.
    EXPECT_THROW(readElf(*cut), std::runtime_error) << length;
  }

  // Works on a copy, as the file was mapped without write access.
  Bytes garbage(file->start, file->end);
  // The field is at bytes 32 to 35, most significant first in this big-endian file, so the new
  // offset is at least 0x7f7f0000.
  garbage[32] = garbage[33] = 0x7f; // e_shoff far beyond the end
  EXPECT_EQ(messageOf<std::runtime_error>([&] { readElf(viewOf(garbage)); }),
            "invalid index for buffer.at()");
}

#else

// Bears the same name as the full test, so a build without the sample reports it as skipped
// instead of not listing it.
TEST(SparcObjectTest, HeaderAndUnitAgreeWithReadelf) {
  GTEST_SKIP() << "built without the SPARC cross compiler";
}

#endif

} // namespace
