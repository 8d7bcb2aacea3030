//===- HostIOBench.cpp - The capture logger and the idle I/O thread -------===//
//
// The capture logger sees every byte of a UART: a byte must cost a few
// nanoseconds and no allocation (allocations are counted at malloc, which
// this program interposes, so C and C++ allocations both count). The I/O
// thread must sleep while nothing is ready: its CPU time over an idle
// stretch with registered descriptors is printed.
//
//===----------------------------------------------------------------------===//

#include "vorn/AsyncIO.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/PcapLogger.h"
#include "vorn/SerialIface.h"
#include "vorn/Support/BuiltinModels.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void *__libc_calloc(size_t, size_t);

namespace {
std::atomic<uint64_t> Allocations{0};
} // namespace

extern "C" void *malloc(size_t size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
extern "C" void *realloc(void *p, size_t size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
extern "C" void *calloc(size_t n, size_t size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}

namespace {

// A UART line of 72 printable characters and a line feed, sent into the
// logger's "SerialIface" with the capture written to /dev/null.
void BM_PcapLoggerByte(benchmark::State &state) {
  static bool registered = false;
  if (!registered) {
    vorn::pcaplogger::registerUartPcapLogger();
    registered = true;
  }
  vorn_CreateArg args[] = {{"file", {}}, {nullptr, {}}};
  args[0].Val.Typ = voTY_String;
  args[0].Val.String = "/dev/null";
  vorn_Object *logger = vorn_createObject("PcapLogger", "bench_pcap", args);
  auto *control = static_cast<vorn_PcapLoggerIface *>(
      vorn_getInterface(logger, "PcapLoggerIface", 0));
  auto *input = static_cast<vorn_SerialIface *>(
      vorn_getInterface(logger, "SerialIface", 0));
  control->startLog(logger);
  std::string line(72, 'x');
  line += '\n';
  for (char c : line) // the first line sizes the pending array
    input->write(logger, uint8_t(c));
  uint64_t before = Allocations.load();
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (char c : line)
      input->write(logger, uint8_t(c));
    bytes += line.size();
  }
  state.counters["allocs_per_byte"] =
      double(Allocations.load() - before) / double(bytes ? bytes : 1);
  state.SetItemsProcessed(int64_t(bytes));
  control->stopLog(logger);
  vorn_disposeObject(logger);
}
BENCHMARK(BM_PcapLoggerByte);

/// CPU time of every thread of the process but this one, in nanoseconds.
uint64_t otherThreadsCpuNanos() {
  uint64_t total = 0;
  long ticks = sysconf(_SC_CLK_TCK);
  DIR *dir = opendir("/proc/self/task");
  if (!dir)
    return 0;
  std::string self = std::to_string(gettid());
  while (dirent *entry = readdir(dir)) {
    std::string tid = entry->d_name;
    if (tid == "." || tid == ".." || tid == self)
      continue;
    FILE *stat = fopen(("/proc/self/task/" + tid + "/stat").c_str(), "r");
    if (!stat)
      continue;
    char buffer[1024];
    size_t n = fread(buffer, 1, sizeof buffer - 1, stat);
    fclose(stat);
    buffer[n] = '\0';
    // utime and stime are fields 14 and 15, after the parenthesised name.
    const char *p = strrchr(buffer, ')');
    unsigned long utime = 0, stime = 0;
    if (p &&
        sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
               &utime, &stime) == 2)
      total += uint64_t(utime + stime) * 1000000000ull / uint64_t(ticks);
  }
  closedir(dir);
  return total;
}

void noop(void *) {}

// Idle with a watched socket and a one-hour timer: the thread must not spin.
void BM_AsyncThreadIdle(benchmark::State &state) {
  vorn_TimeSource ts{};
  vorn_initTimeSource(&ts, 1000000000u, voSE_Cpu);
  int pair[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
  vorn_asyncSocketAdd(&ts, pair[0], voASF_Read, noop, nullptr);
  int timer = vorn_asyncTimerAdd(&ts, 3600.0, 0, noop, nullptr);
  uint64_t cpu = 0, wall = 0;
  for (auto _ : state) {
    uint64_t before = otherThreadsCpuNanos();
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    wall += uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count());
    cpu += otherThreadsCpuNanos() - before;
  }
  state.counters["io_cpu_ns_per_idle_s"] = double(cpu) / (double(wall) / 1e9);
  vorn_asyncTimerRemove(timer);
  vorn_asyncSocketRemove(pair[0], voASF_Read);
  close(timer);
  close(pair[0]);
  close(pair[1]);
  vorn_deinitTimeSource(&ts);
}
BENCHMARK(BM_AsyncThreadIdle)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
