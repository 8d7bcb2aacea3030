//===- DMAController.cpp - One four-channel DMA controller -----------------===//
//
// A channel copies through the memory-access reference in basic direct,
// basic chaining, extended direct (with strides) or extended chaining mode.
// A transfer runs to completion inside the register write that starts it.
// Descriptor walks are bounded: a chain or list that comes back to a
// descriptor it has already taken ends the transfer with a transfer error.
// The byte count holds the chip's 26 bits, and data moves in bounded
// pieces, whatever count the guest gives.
//
//===----------------------------------------------------------------------===//

#include "P2020Device.h"

#include "vorn/Memory/DeviceDma.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <vector>

namespace vorn {
namespace p2020 {
namespace dma {
namespace {

// Models a controller whose registers are arrays indexed by channel and whose work is set off by
// guest register writes. memWrite decodes an offset with channelRegister and hands the value to
// writeRegister, which stores it and, for the registers that can start a transfer, reaches start.
// start picks one of four modes from MR, and each of them ends in copy, which moves data through
// moveSide and access. Failures travel back up as false, after the place that found them has
// recorded them in SR and DGSR. Since start returns only when the transfer has ended, address,
// attribute and count registers must be written before the one that starts it.
constexpr unsigned ChannelCount = 4;

struct DMA {
  // create hands out the address of this member and self casts such a pointer straight back to
  // DMA, so it has to stay first.
  vorn_Object Super;
  vorn_IfaceRef irqCtrl;
  // One transaction record serves the descriptor reads and data blocks of all channels. That works
  // because transfers run one after another, each inside its own register write.
  vorn_MemTransaction Mt;
  vorn_MemAccessIfaceRef memAccess;
  uint8_t interrupt[ChannelCount];
  // These are both what the guest sees and the working state of a transfer: descriptor walks load
  // their words into them, so after a failure they still show the descriptor that was being
  // handled.
  uint32_t MR[ChannelCount], SR[ChannelCount], ECLNDAR[ChannelCount],
      CLNDAR[ChannelCount], SATR[ChannelCount], SAR[ChannelCount],
      DATR[ChannelCount], DAR[ChannelCount], BCR[ChannelCount],
      ENLNDAR[ChannelCount], NLNDAR[ChannelCount], ECLSDAR[ChannelCount],
      CLSDAR[ChannelCount], ENLSDAR[ChannelCount], NLSDAR[ChannelCount],
      SSR[ChannelCount], DSR[ChannelCount];
  // One byte lane per channel, with channel 0 in the top byte.
  uint32_t DGSR;
};

DMA *self(void *Obj) { return static_cast<DMA *>(Obj); }

// MR bits.
constexpr uint32_t ChannelStart = 1u << 0;
// A change from 0 to 1 starts the channel in the mode MR held before that write; while it is set,
// other starts are refused.
constexpr uint32_t ChannelContinue = 1u << 1;
// Together with ExtendedMode this picks the mode: neither bit is basic chaining, this one alone
// basic direct, ExtendedMode alone extended chaining, both extended direct.
constexpr uint32_t DirectMode = 1u << 2;
// Looked at once per segment, after the attribute checks and before any data moves, in the mode
// value the transfer was started with.
constexpr uint32_t Abort = 1u << 3;
// Has two uses. In the chaining modes it lets a write of the current descriptor address start the
// channel; in direct mode with SingleWriteStart it chooses whether SAR (set) or DAR (clear) is the
// starting register.
constexpr uint32_t StartByRegister = 1u << 4;
constexpr uint32_t ExtendedMode = 1u << 5;
constexpr uint32_t ErrorInterrupt = 1u << 6;
constexpr uint32_t EndOfListsInterrupt = 1u << 7;
constexpr uint32_t EndOfLinksInterrupt = 1u << 8;
constexpr uint32_t EndOfSegmentInterrupt = 1u << 9;
constexpr uint32_t SingleWriteStart = 1u << 10;
// SR bits.
constexpr uint32_t EndOfLists = 1u << 0;
constexpr uint32_t EndOfSegment = 1u << 1;
constexpr uint32_t Busy = 1u << 2;
constexpr uint32_t EndOfLinks = 1u << 3;
constexpr uint32_t ProgrammingError = 1u << 4;
// Keeps the channel from starting again until the guest clears it by writing a 1 to it in SR.
constexpr uint32_t TransferError = 1u << 7;
// DGSR bits of channel n, before the shift by 8 n.
constexpr uint32_t GsError = 1u << 31;
constexpr uint32_t GsEndOfLinks = 1u << 27;
constexpr uint32_t GsBusy = 1u << 26;
constexpr uint32_t GsEndOfSegment = 1u << 25;
constexpr uint32_t GsEndOfLists = 1u << 24;

// Sits in SATR for the source stride and in DATR for the destination stride, so either side can be
// strided alone.
constexpr uint32_t StrideEnable = 1u << 24;

void raise(DMA *D, unsigned N) { raiseIrq(D->irqCtrl, D->interrupt[N]); }
// Bits are named for channel 0 and shifted down for the others: GsError is bit 31 for channel 0,
// bit 23 for channel 1 and bit 7 for channel 3.
void global(DMA *D, unsigned N, uint32_t Bit) { D->DGSR |= Bit >> (8 * N); }

/// The transfer-error path: SR bit 7, the interrupt when enabled, DGSR.
void transferError(DMA *D, unsigned N, uint32_t Mode) {
  // Set whether or not the interrupt is enabled, because idle relies on this bit to refuse the
  // next start.
  D->SR[N] |= TransferError;
  if (Mode & ErrorInterrupt)
    raise(D, N);
  global(D, N, GsError);
}

// Same reporting as transferError but with its own SR bit, which idle does not test: after a
// programming error the guest can correct the registers and start again without clearing SR.
void programmingError(DMA *D, unsigned N, uint32_t Mode) {
  D->SR[N] |= ProgrammingError;
  if (Mode & ErrorInterrupt)
    raise(D, N);
  global(D, N, GsError);
}

/// One block through the channel's transaction; false when it failed.
bool access(DMA *D, bool Write, uint64_t Address, void *Buffer,
            uint64_t Count, unsigned Log2Unit) {
  return vorn_dmaBlock(&D->memAccess, &D->Mt, Write, Address, Buffer, Count,
                       Log2Unit);
}

bool readDescriptor(DMA *D, uint64_t Address, uint32_t Words[8]) {
  // Eight units of four bytes, 32 bytes in all, which is exactly the size of Words.
  return access(D, false, Address, Words, 8, 2);
}

// Joins the low four bits of the extended register, as address bits 32 to 35, with the low
// register rounded down to 16 bytes. Extended 0x1 and Low 0x2005 give 0x100002000. The dropped low
// bits carry flags, such as the end marks tested in the descriptor walks, and must not leak into
// the address.
uint64_t descriptorAddress(uint32_t Extended, uint32_t Low) {
  return (uint64_t(Extended & 0xF) << 32) | (Low & ~0xFu);
}

struct Stride {
  uint32_t Size, Distance;
};
// Size comes from bits 12 to 23 and distance from bits 0 to 11: 0x00010040 means blocks of 16
// bytes that start 64 bytes apart.
Stride strideOf(uint32_t Register) {
  return {(Register >> 12) & 0xFFF, Register & 0xFFF};
}

/// The byte count register holds 26 bits.
constexpr uint32_t ByteCountMask = (1u << 26) - 1;
/// A copy moves at most this many bytes at a time, read and then written,
/// so that its buffer never takes the size a guest asked for.
constexpr uint32_t PieceBytes = 64 * 1024;

/// Where one side of a copy of Count bytes lays them: blocks of the stride
/// size, each the stride distance after the previous one, while at least a
/// block remains, then the rest in one run.
struct Layout {
  // Held in 64 bits, so adding offsets to a 32-bit address near the top carries on past 4 GiB
  // instead of wrapping.
  uint64_t Base;
  Stride S;
  // Whole blocks only. A size of 0 means no stride: there are no blocks then, and the whole count
  // becomes the final run.
  uint32_t Blocks;
  Layout(uint32_t Address, Stride Str, uint32_t Count)
      : Base(Address), S(Str), Blocks(Str.Size ? Count / Str.Size : 0) {}
  // At most Count, since Blocks is Count divided by Size and rounded down, so the product cannot
  // overflow.
  uint32_t stridedBytes() const { return Blocks * S.Size; }
  /// The address of stream byte Pos, and how many bytes from it on stay
  /// in one access.
  uint64_t locate(uint32_t Count, uint32_t Pos, uint32_t &Run) const {
    // With Count 100, Size 32 and Distance 64 there are 3 blocks covering 96 bytes. Pos 40 lies 8
    // bytes into the second block, so the address is Base + 72 and Run is 24.
    if (Pos < stridedBytes()) {
      uint32_t offset = Pos % S.Size;
      Run = S.Size - offset;
      return Base + uint64_t(Pos / S.Size) * S.Distance + offset;
    }
    // The rest starts where the next block would have begun: in the same example Pos 96 maps to
    // Base + 192 with a Run of 4.
    Run = Count - Pos;
    return Base + uint64_t(Blocks) * S.Distance + (Pos - stridedBytes());
  }
};

/// Reads or writes stream bytes [Begin, End) of one side through Buffer,
/// which holds byte Begin first. A write of the last byte of a block takes
/// the block's size off BCR.
bool moveSide(DMA *D, unsigned N, bool Write, const Layout &L, uint32_t Count,
              uint32_t Begin, uint32_t End, uint8_t *Buffer) {
  // Each pass makes one access, ending at the end of a block or of the range, whichever comes
  // first.
  for (uint32_t pos = Begin; pos < End;) {
    uint32_t run = 0;
    uint64_t at = L.locate(Count, pos, run);
    // A piece boundary may fall inside a block; the block is then split over two calls, and locate
    // resumes in its middle.
    uint32_t n = std::min(run, End - pos);
    bool strided = pos < L.stridedBytes();
    if (strided)
      vorn_logDebugFunc(D,
                        Write ? "Write  %d bytes to address ox%x"
                              : "Read %d bytes from address ox%x",
                        int(n), unsigned(at));
    else if (Write)
      vorn_logDebugFunc(D, "Write %d bytes to address ox%x", int(n),
                        unsigned(at));
    else
      vorn_logDebugFunc(D, "Read %d bytes from address ox%x, offset = 0x%x",
                        int(n), unsigned(at), unsigned(pos));
    // A failure leaves the bytes already moved in place; the caller turns it into a transfer
    // error.
    if (!access(D, Write, at, Buffer + (pos - Begin), n, 0)) {
      vorn_logError(D, Write ? "Memory write failed" : "Memory read failed");
      return false;
    }
    pos += n;
    // Counted on writes only, so a block is taken off once and not also when it is read. For a
    // count of 100 with destination blocks of 32, BCR goes 100, 68, 36, 4, and the successful
    // caller clears what is left. Count was passed by value, so the shrinking register does not
    // disturb the layout.
    if (Write && strided && pos % L.S.Size == 0)
      D->BCR[N] -= L.S.Size;
  }
  return true;
}

/// Copies in pieces of PieceBytes: a copy of one piece or less reads all
/// its source before it writes, as one buffer would. A larger one goes
/// front to back, or back to front when it moves plain bytes to a
/// destination that overlaps the end of its source, so that every byte
/// is read before it is overwritten there too.
bool copy(DMA *D, unsigned N, uint32_t Count, uint32_t Source,
          uint32_t Destination, Stride Src, Stride Dst) {
  Layout from(Source, Src, Count), to(Destination, Dst, Count);
  std::vector<uint8_t> buffer(std::min(Count, PieceBytes), 0);
  // Example: 200000 bytes from 0x1000 to 0x2000 overlap. Going forward, writing the first piece
  // would overwrite source bytes of the second before they were read, so the last piece goes
  // first. Strided copies do not take this path.
  bool backward = !Src.Size && !Dst.Size && Destination > Source &&
                  Destination - Source < Count;
  // Rounded up. 150000 bytes make 3 pieces, the last from 131072 to 150000. The 26-bit count
  // limits this to 1024 pieces, so piece times PieceBytes stays inside 32 bits.
  uint32_t pieces = Count / PieceBytes + (Count % PieceBytes != 0);
  for (uint32_t i = 0; i < pieces; ++i) {
    uint32_t piece = backward ? pieces - 1 - i : i;
    uint32_t begin = piece * PieceBytes;
    uint32_t end = begin + std::min(PieceBytes, Count - begin);
    // Source and destination use the same stream range, though their layouts may break it into
    // different accesses.
    if (!moveSide(D, N, false, from, Count, begin, end, buffer.data()) ||
        !moveSide(D, N, true, to, Count, begin, end, buffer.data()))
      return false;
  }
  return true;
}

// Bits 17 to 19 must hold 2 and bit 16 is ignored, so the four bits from 16 up may read 4 or 5:
// 0x00040000 and 0x00050000 both pass.
bool goodAttributes(uint32_t Atr) { return ((Atr >> 17) & 7) == 2; }

/// Checks the attributes and the byte count; false after a programming
/// error.
bool checkSegment(DMA *D, unsigned N, uint32_t Mode) {
  // The checks stop at the first failure, so only one error is reported even when several
  // registers are bad.
  if (!goodAttributes(D->SATR[N])) {
    programmingError(D, N, Mode);
    vorn_logError(D, "SATR register is not set correctly %d!",
                  int((D->SATR[N] >> 16) & 0xF));
    return false;
  }
  if (!goodAttributes(D->DATR[N])) {
    programmingError(D, N, Mode);
    vorn_logError(D, "DATR register is not set correctly!");
    return false;
  }
  // A zero count is an error and not an empty transfer; a link descriptor with a zero count
  // therefore ends its chain here.
  if (D->BCR[N] == 0) {
    programmingError(D, N, Mode);
    vorn_logError(D, "BCR register is not set correctly!");
    return false;
  }
  return true;
}

// Handles one contiguous copy from the channel's current registers, for basic direct mode and for
// each link descriptor. Strides are passed as zero, so SSR and DSR have no effect on it.
bool segment(DMA *D, unsigned N, uint32_t Mode) {
  if (!checkSegment(D, N, Mode))
    return false;
  // An abort returns false like a failure, but adds no error bit and raises no interrupt at this
  // level. The caller then skips its completion steps and BCR keeps its value.
  if (Mode & Abort) {
    vorn_logDebugFunc(D, "Transfer was aborted");
    return false;
  }
  if (!copy(D, N, D->BCR[N], D->SAR[N], D->DAR[N], {0, 0}, {0, 0})) {
    transferError(D, N, Mode);
    return false;
  }
  return true;
}

// Walks link descriptors from ECLNDAR and CLNDAR, running a segment for each. Returns true only
// after a descriptor marked as last has been copied; completion reporting is left to the caller,
// because the two chaining modes finish differently.
bool linkChain(DMA *D, unsigned N, uint32_t Mode) {
  uint64_t address = descriptorAddress(D->ECLNDAR[N], D->CLNDAR[N]);
  // Holds addresses after masking, so links that differ only in their flag bits count as the same
  // descriptor. The set is new for each call, which lets several lists share one link chain.
  std::unordered_set<uint64_t> seen;
  for (;;) {
    if (!seen.insert(address).second) {
      vorn_logError(D,
                    "Link descriptor at 0x%llx taken twice: the chain loops",
                    (unsigned long long)address);
      transferError(D, N, Mode);
      return false;
    }
    vorn_logDebugFunc(D, "Read link descriptor from address ox%lx",
                      (unsigned long)address);
    uint32_t w[8] = {};
    if (!readDescriptor(D, address, w)) {
      transferError(D, N, Mode);
      vorn_logError(D, "Failed to read a link descriptor!");
      return false;
    }
    // The words go into the guest-visible registers, and segment takes its parameters from there.
    // The eighth word is not used.
    D->SATR[N] = w[0];
    D->SAR[N] = w[1];
    D->DATR[N] = w[2];
    D->DAR[N] = w[3];
    D->ENLNDAR[N] = w[4];
    D->NLNDAR[N] = w[5];
    // The same 26-bit limit as a register write; copy relies on it for its piece count.
    D->BCR[N] = w[6] & ByteCountMask;
    if (!segment(D, N, Mode))
      return false;
    if (D->CLNDAR[N] & 4) {
      D->SR[N] |= EndOfSegment;
      raise(D, N);
      global(D, N, GsEndOfSegment);
    }
    // Bit 0 of the next address marks the last link. It is tested after the segment, so the
    // descriptor carrying the mark is still copied.
    if (D->NLNDAR[N] & 1)
      return true;
    address = descriptorAddress(D->ENLNDAR[N], D->NLNDAR[N]);
  }
}

// Both the SR bit and the DGSR bit depend on the interrupt being enabled; with it disabled the
// guest sees the end only through Busy and BCR.
void endOfLinks(DMA *D, unsigned N, uint32_t Mode) {
  if (Mode & EndOfLinksInterrupt) {
    D->SR[N] |= EndOfLinks;
    raise(D, N);
    global(D, N, GsEndOfLinks);
  }
}

void extendedDirect(DMA *D, unsigned N, uint32_t Mode) {
  if (!checkSegment(D, N, Mode))
    return;
  if (Mode & Abort) {
    vorn_logDebugFunc(D, "Transfer was aborted");
    return;
  }
  // With the enable bit clear the stride is {0, 0}, which Layout treats as one plain run, whatever
  // SSR or DSR holds.
  Stride src = (D->SATR[N] & StrideEnable) ? strideOf(D->SSR[N]) : Stride{};
  Stride dst = (D->DATR[N] & StrideEnable) ? strideOf(D->DSR[N]) : Stride{};
  if (!copy(D, N, D->BCR[N], D->SAR[N], D->DAR[N], src, dst)) {
    transferError(D, N, Mode);
    return;
  }
  // This mode reports completion as end of links, where basic direct mode reports end of segment.
  endOfLinks(D, N, Mode);
  D->BCR[N] = 0;
}

// The outer walk of extended chaining: each list descriptor supplies the start of a link chain,
// which linkChain runs to its end before the next list is read.
void extendedChaining(DMA *D, unsigned N, uint32_t Mode) {
  uint64_t address = descriptorAddress(D->ECLSDAR[N], D->CLSDAR[N]);
  std::unordered_set<uint64_t> seen;
  for (;;) {
    if (!seen.insert(address).second) {
      vorn_logError(D, "List descriptor at 0x%llx taken twice: the lists loop",
                    (unsigned long long)address);
      transferError(D, N, Mode);
      return;
    }
    vorn_logDebugFunc(D, "Read list descriptor from address ox%lx",
                      (unsigned long)address);
    uint32_t w[8] = {};
    if (!readDescriptor(D, address, w)) {
      transferError(D, N, Mode);
      vorn_logError(D, "Failed to read a list descriptor!");
      return;
    }
    D->BCR[N] = 0;
    // Next list address first, then the first link address, then the strides. ECLNDAR and CLNDAR
    // must be loaded before linkChain, which starts from them.
    D->ENLSDAR[N] = w[0];
    D->NLSDAR[N] = w[1];
    D->ECLNDAR[N] = w[2];
    D->CLNDAR[N] = w[3];
    D->SSR[N] = w[4];
    D->DSR[N] = w[5];
    // Whatever made linkChain return false, this mode reports a transfer error for it, so the
    // channel needs its SR bit cleared before it can start again.
    if (!linkChain(D, N, Mode)) {
      transferError(D, N, Mode);
      vorn_logError(D, "Failed to deal with link descriptors!");
      return;
    }
    endOfLinks(D, N, Mode);
    address = descriptorAddress(D->ENLSDAR[N], D->NLSDAR[N]);
    // The address computed above is used only if the loop goes on; bit 0 marks this list as the
    // last one.
    if (D->NLSDAR[N] & 1) {
      if (Mode & EndOfListsInterrupt) {
        D->SR[N] |= EndOfLists;
        raise(D, N);
        global(D, N, GsEndOfLists);
      }
      D->BCR[N] = 0;
      return;
    }
  }
}

/// Runs a transfer in the mode of Mode.
void start(DMA *D, unsigned N, uint32_t Mode) {
  // The busy marks are visible while the transfer runs, for instance to an interrupt controller or
  // memory target that reads the registers in the middle of it.
  global(D, N, GsBusy);
  D->SR[N] |= Busy;
  D->MR[N] |= ChannelStart;
  bool extended = Mode & ExtendedMode, direct = Mode & DirectMode;
  if (!extended && !direct) {
    vorn_logDebugFunc(D, "Start basic chaining transfer for channel %d",
                      int(N));
    // Completion steps run only on success, so BCR stays non-zero after a failed transfer.
    if (linkChain(D, N, Mode)) {
      endOfLinks(D, N, Mode);
      D->BCR[N] = 0;
    }
  } else if (!extended) {
    vorn_logDebugFunc(D, "Start basic direct transfer for channel %d", int(N));
    if (segment(D, N, Mode)) {
      if (Mode & EndOfSegmentInterrupt) {
        D->SR[N] |= EndOfSegment;
        raise(D, N);
        global(D, N, GsEndOfSegment);
      }
      D->BCR[N] = 0;
    }
  } else if (direct) {
    vorn_logDebugFunc(D, "Start extended direct transfer for channel %d",
                      int(N));
    extendedDirect(D, N, Mode);
  } else {
    vorn_logDebugFunc(D, "Start extended chaining transfer for channel %d",
                      int(N));
    extendedChaining(D, N, Mode);
  }
  // Reached on every outcome, since the mode functions return instead of leaving early from here.
  // Error and completion bits are kept.
  D->SR[N] &= ~Busy;
  D->MR[N] &= ~ChannelStart;
  D->DGSR &= ~(GsBusy >> (8 * N));
}

// A past transfer error counts as not idle, even though nothing is running.
bool idle(const DMA *D, unsigned N) {
  return !(D->SR[N] & (Busy | TransferError));
}

// The start path for writes of an address or descriptor register. start clears ChannelStart when
// it ends, so the next write of the same register can start the channel again.
void startIfIdle(DMA *D, unsigned N) {
  if (idle(D, N) && !(D->MR[N] & (ChannelStart | ChannelContinue))) {
    D->MR[N] |= ChannelStart;
    start(D, N, D->MR[N]);
  } else {
    vorn_logWarning(D, "Channel %d is not in Idel state, can not start "
                       "transfer",
                    int(N));
  }
}

// Starting depends on bits changing from 0 to 1, so the old value is compared with the new one
// before it is replaced. ChannelStart is looked at first: if both bits rise in one write, only the
// start rule applies.
void writeMR(DMA *D, unsigned N, uint32_t V) {
  uint32_t o = D->MR[N];
  if (!(o & ChannelStart) && (V & ChannelStart)) {
    if (!idle(D, N) || (o & ChannelContinue)) {
      vorn_logWarning(D, "Channel %d is not in Idel state, can not start "
                         "transfer",
                      int(N));
    } else {
      D->MR[N] = V;
      bool extended = V & ExtendedMode, direct = V & DirectMode;
      bool single = V & SingleWriteStart;
      // The rising bit starts the direct modes unless SingleWriteStart is set, and basic chaining
      // unless StartByRegister is set. The register-started forms go through startIfIdle from
      // writeRegister.
      if ((direct && !single) ||
          (!extended && !direct && !(V & StartByRegister)))
        start(D, N, V);
    }
  } else if (!(o & ChannelContinue) && (V & ChannelContinue)) {
    // A continue runs with the old mode value, so mode bits changed by this same write do not
    // affect that run.
    if (!idle(D, N))
      vorn_logWarning(D, "Can not continue transfer for channel %d", int(N));
    else
      start(D, N, o);
  }
  // Stored after the run, over what start left in MR. A ChannelStart bit written as 1 thus reads
  // as 1 afterwards, and the guest has to write 0 before a new 0 to 1 change can start the
  // channel.
  D->MR[N] = V;
}

// Comparing these three bits as a group also requires the missing ones to be clear: 0x10 is basic
// chaining started by register, while 0x14 is a direct mode and does not match.
uint32_t modeBits(uint32_t Mr) {
  return Mr & (DirectMode | StartByRegister | ExtendedMode);
}

void writeRegister(DMA *D, unsigned N, unsigned Reg, uint32_t V) {
  switch (Reg) {
  case 0x00:
    writeMR(D, N, V);
    break;
  case 0x04:
    // Writing a 1 clears a bit: SR 0x88 written with 0x80 becomes 0x08.
    D->SR[N] &= ~V;
    break;
  case 0x08:
    D->ECLNDAR[N] = V;
    break;
  case 0x0C:
    // Stored before the start, because linkChain reads it at once. ECLNDAR has to be written
    // earlier, as this write may already run the whole chain.
    D->CLNDAR[N] = V;
    if (modeBits(D->MR[N]) == StartByRegister)
      startIfIdle(D, N);
    break;
  case 0x10:
    D->SATR[N] = V;
    break;
  case 0x14:
  case 0x1C: {
    (Reg == 0x14 ? D->SAR : D->DAR)[N] = V;
    uint32_t mr = D->MR[N];
    bool sourceStarts = mr & StartByRegister;
    // MR 0x414 starts on a SAR write and 0x404 on a DAR write, so the other address, the
    // attributes and the count must already be in place.
    if ((mr & DirectMode) && (mr & SingleWriteStart) &&
        sourceStarts == (Reg == 0x14))
      startIfIdle(D, N);
    break;
  }
  case 0x18:
    D->DATR[N] = V;
    break;
  case 0x20:
    D->BCR[N] = V & ByteCountMask;
    break;
  case 0x24:
    D->ENLNDAR[N] = V;
    break;
  case 0x28:
    D->NLNDAR[N] = V;
    break;
  case 0x30:
    D->ECLSDAR[N] = V;
    break;
  case 0x34:
    D->CLSDAR[N] = V;
    if (modeBits(D->MR[N]) == (StartByRegister | ExtendedMode))
      startIfIdle(D, N);
    break;
  case 0x38:
    D->ENLSDAR[N] = V;
    break;
  case 0x3C:
    D->NLSDAR[N] = V;
    break;
  case 0x40:
    D->SSR[N] = V;
    break;
  case 0x44:
    D->DSR[N] = V;
    break;
  }
}

/// The channel register at Offset; null when there is none.
uint32_t *channelRegister(DMA *D, uint64_t Offset, unsigned *N,
                          unsigned *Reg) {
  // Channel blocks are 0x80 bytes apart from 0x100: offset 0x1A4 is channel 1, register 0x24. The
  // range ends just below 0x300, where DGSR sits.
  if (Offset < 0x100 || Offset >= 0x100 + 0x80 * ChannelCount)
    return nullptr;
  *N = unsigned(Offset - 0x100) / 0x80;
  *Reg = unsigned(Offset - 0x100) % 0x80;
  // Gaps such as 0x2C give null, which the callers log as an invalid address. N and Reg are set
  // even then, but not for an offset outside the range.
  switch (*Reg) {
  case 0x00: return &D->MR[*N];
  case 0x04: return &D->SR[*N];
  case 0x08: return &D->ECLNDAR[*N];
  case 0x0C: return &D->CLNDAR[*N];
  case 0x10: return &D->SATR[*N];
  case 0x14: return &D->SAR[*N];
  case 0x18: return &D->DATR[*N];
  case 0x1C: return &D->DAR[*N];
  case 0x20: return &D->BCR[*N];
  case 0x24: return &D->ENLNDAR[*N];
  case 0x28: return &D->NLNDAR[*N];
  case 0x30: return &D->ECLSDAR[*N];
  case 0x34: return &D->CLSDAR[*N];
  case 0x38: return &D->ENLSDAR[*N];
  case 0x3C: return &D->NLSDAR[*N];
  case 0x40: return &D->SSR[*N];
  case 0x44: return &D->DSR[*N];
  default: return nullptr;
  }
}

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  DMA *d = self(Obj);
  unsigned n, reg;
  if (Mt->Offset == 0x300) {
    Mt->Value = d->DGSR;
  } else if (uint32_t *r = channelRegister(d, Mt->Offset, &n, &reg)) {
    Mt->Value = *r;
  } else {
    vorn_logError(d, "Invalid address 0x%x, the mapping is incorrect",
                  unsigned(Mt->Offset));
    Mt->Value = 0;
  }
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  DMA *d = self(Obj);
  unsigned n, reg;
  if (Mt->Offset == 0x300)
    vorn_logError(d, "Write to read-only DMA general status register");
  else if (channelRegister(d, Mt->Offset, &n, &reg))
    writeRegister(d, n, reg, uint32_t(Mt->Value));
  else
    vorn_logError(d, "Invalid address 0x%x, the mapping is incorrect",
                  unsigned(Mt->Offset));
}

// create calls this too, so a new object and a reset one have the same MR.
void reset(void *Obj, int) {
  for (uint32_t &mr : self(Obj)->MR)
    mr = 0x08000000;
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  DMA *d = newRecord<DMA>();
  if (!d)
    return nullptr;
  // Marks memory accesses made through Mt as coming from this device.
  d->Mt.InitiatorType = voIT_Device;
  d->Mt.Initiator = &d->Super;
  reset(d, 0);
  return &d->Super;
}

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_ResetIface ResetIface = {reset};
vorn_DeviceIface DeviceIface = {reset, nullptr};

// Registers one array of four, spaced 0x80 apart: SAR appears at 0x114, 0x194, 0x214 and 0x294.
// The offset is a template parameter because busWriter and busReader take it as a template
// argument. They are built on memWrite and memRead, the handlers that also serve the bus.
template <uint32_t Reg>
void addChannelRegister(vorn_RegisterBank *Bank, const char *Name,
                        size_t Field, const char *Doc) {
  vorn_addRegister(Bank, Name, uint32_t(Field), voTY_U32, int(ChannelCount),
                   busWriter<memWrite, 0x100 + Reg, 0x80>,
                   busReader<memRead, 0x100 + Reg, 0x80>, Doc, 0x100 + Reg,
                   0x80);
}

#define FIELD(Name) offsetof(DMA, Name)

} // namespace

// Each addChannelRegister offset below must match the case for that register in channelRegister
// and writeRegister, since the same number selects it there.
void init() {
  vorn_Class *cls = vorn_registerClass("DMA", create, freeRecord);
  if (!cls)
    return;
  vorn_addInterfaceReference(cls, "irqCtrl", int(FIELD(irqCtrl)),
                             "IrqCtrlIface", 1, 0, nullptr, nullptr,
                             "Interrupt controller");
  vorn_addInterfaceReference(cls, "memAccess", int(FIELD(memAccess)),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "Memory access for DMA.");
  vorn_addProperty(cls, "config.interrupt", int(FIELD(interrupt)), voTY_U8,
                   int(ChannelCount), nullptr, nullptr,
                   "DMA IRQ number for each channel");
  vorn_RegisterBank *bank = vorn_addRegisterBank(cls, "default");
  addChannelRegister<0x00>(bank, "MR", FIELD(MR), "DMA n mode register");
  addChannelRegister<0x04>(bank, "SR", FIELD(SR), "DMA n status register");
  addChannelRegister<0x08>(
      bank, "ECLNDAR", FIELD(ECLNDAR),
      "DMA n current link descriptor extended address register");
  addChannelRegister<0x0C>(bank, "CLNDAR", FIELD(CLNDAR),
                           "DMA n current link descriptor address register");
  addChannelRegister<0x10>(bank, "SATR", FIELD(SATR),
                           "DMA n source attributes register");
  addChannelRegister<0x14>(bank, "SAR", FIELD(SAR),
                           "DMA n source address register");
  addChannelRegister<0x18>(bank, "DATR", FIELD(DATR),
                           "DMA n destination attributes register");
  addChannelRegister<0x1C>(bank, "DAR", FIELD(DAR),
                           "DMA n destination address register");
  addChannelRegister<0x20>(bank, "BCR", FIELD(BCR),
                           "DMA n byte count register");
  addChannelRegister<0x24>(
      bank, "ENLNDAR", FIELD(ENLNDAR),
      "DMA n extended next link descriptor address register");
  addChannelRegister<0x28>(bank, "NLNDAR", FIELD(NLNDAR),
                           "DMA n next link descriptor address register");
  addChannelRegister<0x30>(
      bank, "ECLSDAR", FIELD(ECLSDAR),
      "DMA n extended current list descriptor address register");
  addChannelRegister<0x34>(bank, "CLSDAR", FIELD(CLSDAR),
                           "DMA n current list descriptor address register");
  addChannelRegister<0x38>(
      bank, "ENLSDAR", FIELD(ENLSDAR),
      "DMA n extended next list descriptor address register");
  addChannelRegister<0x3C>(bank, "NLSDAR", FIELD(NLSDAR),
                           "DMA n next list descriptor address register");
  addChannelRegister<0x40>(bank, "SSR", FIELD(SSR),
                           "DMA n source stride register");
  addChannelRegister<0x44>(bank, "DSR", FIELD(DSR),
                           "DMA n destination stride register");
  addRegisterBlockInterfaces(cls, &AccessIface, &ResetIface, &DeviceIface,
                             "Memory access interface", "Reset Interface",
                             "Device Interface");
}

} // namespace dma
} // namespace p2020
} // namespace vorn
