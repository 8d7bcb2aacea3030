//===- BufferBench.cpp - Costs of buffer handling and vector growth -------===//
//
// Every bus payload is a buffer, handed on with vorn_buffCopy and stripped
// with the window removals: those must cost the same whatever the payload
// size. Vector pushes must cost the same per element however long the
// vector grows.
//
//===----------------------------------------------------------------------===//

#include "vorn/Buffer.h"
#include "vorn/Vector.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// One hand-over: the receiver's reference is taken and released again.
void BM_BuffCopyDispose(benchmark::State &State) {
  vorn_Buff Payload = vorn_buffCreate(uint32_t(State.range(0)));
  for (auto _ : State) {
    vorn_Buff Received = vorn_buffCopy(&Payload);
    benchmark::DoNotOptimize(Received);
    vorn_buffDispose(&Received);
  }
  vorn_buffDispose(&Payload);
}
BENCHMARK(BM_BuffCopyDispose)->Arg(64)->Arg(1500)->Arg(64 << 10);

// A receiver stripping a header and a trailer off its own window.
void BM_BuffRemoveHeadTail(benchmark::State &State) {
  vorn_Buff Payload = vorn_buffCreate(uint32_t(State.range(0)));
  for (auto _ : State) {
    vorn_Buff Window = Payload;
    vorn_buffRemoveHead(&Window, 16);
    vorn_buffRemoveTail(&Window, 4);
    benchmark::DoNotOptimize(Window);
  }
  vorn_buffDispose(&Payload);
}
BENCHMARK(BM_BuffRemoveHeadTail)->Arg(64)->Arg(1500)->Arg(64 << 10);

// The full receive path: copy, strip both ends, read, release.
void BM_BuffReceive(benchmark::State &State) {
  vorn_Buff Payload = vorn_buffCreate(uint32_t(State.range(0)));
  std::memset(vorn_buffWritableData(&Payload), 0x5A, vorn_buffLen(&Payload));
  for (auto _ : State) {
    vorn_Buff Received = vorn_buffCopy(&Payload);
    vorn_buffRemoveHead(&Received, 16);
    vorn_buffRemoveTail(&Received, 4);
    benchmark::DoNotOptimize(*vorn_buffReadableData(&Received));
    vorn_buffDispose(&Received);
  }
  vorn_buffDispose(&Payload);
}
BENCHMARK(BM_BuffReceive)->Arg(64)->Arg(1500)->Arg(64 << 10);

// Writing a shared block pays for one private copy of it; for comparison
// with the hand-over above.
void BM_BuffWriteShared(benchmark::State &State) {
  vorn_Buff Payload = vorn_buffCreate(uint32_t(State.range(0)));
  for (auto _ : State) {
    vorn_Buff Received = vorn_buffCopy(&Payload);
    benchmark::DoNotOptimize(*vorn_buffWritableData(&Received) = 1);
    vorn_buffDispose(&Received);
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * State.range(0));
  vorn_buffDispose(&Payload);
}
BENCHMARK(BM_BuffWriteShared)->Arg(64)->Arg(1500)->Arg(64 << 10);

// Filling a vector from empty; the time per element stays flat as the
// vector grows because the storage doubles.
void BM_VecPush(benchmark::State &State) {
  const int64_t Count = State.range(0);
  vorn_Propval Pv;
  std::memset(&Pv, 0, sizeof(Pv));
  Pv.Typ = voTY_U32;
  for (auto _ : State) {
    vorn_Vector V = vorn_vecCreate(voTY_U32);
    for (int64_t I = 0; I < Count; ++I) {
      Pv.u32 = uint32_t(I);
      vorn_vecPush(&V, Pv);
    }
    benchmark::DoNotOptimize(vorn_vecGetData(&V));
    vorn_vecDispose(&V);
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * Count);
}
BENCHMARK(BM_VecPush)->RangeMultiplier(16)->Range(16, 1 << 20);

} // namespace

BENCHMARK_MAIN();
