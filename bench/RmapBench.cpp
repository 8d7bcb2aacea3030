//===- RmapBench.cpp - Costs of RMAP decoding, reply headers and the CRC --===//
//
// A target model decodes every command it receives, checks its CRCs and
// builds a reply header: the decode of a 1 KiB write must stay well under
// 2 µs whatever the payload, and the CRC is linear in the bytes.
//
//===----------------------------------------------------------------------===//

#include "vorn/Buffer.h"
#include "vorn/SpwRmap.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

vorn_Buff writeCommand(uint32_t dataLength) {
  vorn_Buff packet = vorn_buffCreate(16 + dataLength + 1);
  uint8_t *p = vorn_buffWritableData(&packet);
  const uint8_t header[15] = {0xFE,
                              0x01,
                              0x6C,
                              0x00,
                              0x67,
                              0x00,
                              0x00,
                              0x00,
                              0xA0,
                              0x00,
                              0x00,
                              0x00,
                              uint8_t(dataLength >> 16),
                              uint8_t(dataLength >> 8),
                              uint8_t(dataLength)};
  std::memcpy(p, header, sizeof header);
  p[15] = vorn_spwRmapCRC(p, 15);
  for (uint32_t i = 0; i < dataLength; ++i)
    p[16 + i] = uint8_t(i * 7);
  p[16 + dataLength] = vorn_spwRmapCRC(p + 16, dataLength);
  return packet;
}

void BM_RmapDecodeWrite(benchmark::State &state) {
  vorn_Buff packet = writeCommand(uint32_t(state.range(0)));
  vorn_SpwRmapDecodedPacket out{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorn_spwRmapDecodeBuffer(&packet, &out));
    benchmark::ClobberMemory();
  }
  vorn_buffDispose(&packet);
}
BENCHMARK(BM_RmapDecodeWrite)->Arg(16)->Arg(1024)->Arg(64 << 10);

// Decode, both CRC checks and the reply header: what a target does per write.
void BM_RmapWriteRoundTrip(benchmark::State &state) {
  vorn_Buff packet = writeCommand(uint32_t(state.range(0)));
  vorn_SpwRmapDecodedPacket out{};
  uint8_t reply[32];
  for (auto _ : state) {
    vorn_spwRmapDecodeBuffer(&packet, &out);
    bool ok =
        vorn_spwRmapCRC(out.RawData, out.HeaderLength) == 0 &&
        vorn_spwRmapCRC(out.WriteData, out.CommandHeader.DataLength + 1) == 0;
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(vorn_spwRmapEncodeWriteReplyHeaderForPacket(
        &out, reply, sizeof reply, 0));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  vorn_buffDispose(&packet);
}
BENCHMARK(BM_RmapWriteRoundTrip)->Arg(1024);

void BM_RmapCrc(benchmark::State &state) {
  vorn_Buff packet = writeCommand(uint32_t(state.range(0)));
  const uint8_t *data = vorn_buffReadableData(&packet);
  for (auto _ : state)
    benchmark::DoNotOptimize(vorn_spwRmapCRC(data, uint32_t(state.range(0))));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  vorn_buffDispose(&packet);
}
BENCHMARK(BM_RmapCrc)->Arg(1024)->Arg(64 << 10);

} // namespace

BENCHMARK_MAIN();
