//===- smp2_links.cpp - Host time per field-link transfer and CSV row -----===//
//
// The sample models' factories on a 1 GHz clock: an assembly of one probe
// and 1,000 monitors, each monitor's input fed from the probe's value by a
// field link of 4 bytes, and a schedule whose task transfers along all
// 1,000 links every millisecond. Each run covers 10 s of simulated time
// (10,000 task runs, 10 million transfers); the report gives the host time
// per transfer of each run and of the best, against a target of under
// 50 ns. Then the sampler writes one CSV row per millisecond of 8 sampled
// fields beside the same schedule, and the difference to the runs without
// it gives the host time per row.
//
//===----------------------------------------------------------------------===//

#include "Smp2Runtime/Smp2Sim.h"

#include "vorn/Clock.h"
#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/OutStream.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const int Links = 1000;
const int SampledFields = 8;
const uint64_t TenSeconds = 10000000000ull; // cycles at 1 GHz

int command(vorn_Object *object, const char *name,
            std::initializer_list<std::pair<const char *, std::string>> args,
            vorn_CmdOptionKind kind = voCOK_String) {
  std::vector<vorn_CmdArg> list;
  for (const auto &arg : args) {
    vorn_CmdArg a{};
    a.Name = arg.first;
    a.Type = kind;
    a.String = arg.second.c_str();
    list.push_back(a);
  }
  return vorn_objectInvokeCmd(object, nullptr, name, int(list.size()),
                              list.empty() ? nullptr : list.data());
}

std::string writeAssembly(const std::string &dir) {
  std::string path = dir + "/links.asm.xml";
  std::ofstream out(path);
  out << "<Assembly:Assembly><Model xlink:title=\"board\"/><Implementation>"
         "5a3e0001-0001-4000-8000-000000000103</Implementation>"
         "<ModelInstance Id=\"probe\" Name=\"probe\"><Implementation>"
         "5a3e0001-0001-4000-8000-000000000104</Implementation>"
         "<Container xlink:title=\"Models\"/></ModelInstance>\n";
  for (int i = 0; i < Links; ++i)
    out << "<ModelInstance Id=\"m" << i << "\" Name=\"m" << i
        << "\"><Implementation>5a3e0001-0001-4000-8000-000000000105"
           "</Implementation><Container xlink:title=\"Models\"/>"
           "<Link xsi:type=\"Assembly:FieldLink\" Id=\"l"
        << i
        << "\" Name=\"l\"><Source xlink:href=\"#probe\"/>"
           "<Output xlink:title=\"value\"/><Input xlink:title=\"input\"/>"
           "</Link></ModelInstance>\n";
  out << "</Assembly:Assembly>\n";
  return path;
}

std::string writeSchedule(const std::string &dir) {
  std::string path = dir + "/links.sch.xml";
  std::ofstream out(path);
  out << "<Schedule:Schedule><Task Name=\"copy\">\n";
  for (int i = 0; i < Links; ++i)
    out << "<Activity xsi:type=\"Schedule:Transfer\" Name=\"t\"><FieldLink "
           "xlink:href=\"#l"
        << i << "\"/></Activity>\n";
  out << "</Task><Event xsi:type=\"Schedule:SimulationEvent\" "
         "SimulationTime=\"PT0.001S\"><Task xlink:title=\"copy\"/>"
         "<CycleTime>PT0.001S</CycleTime></Event></Schedule:Schedule>\n";
  return path;
}

// Standard output to /dev/null; the saved descriptor.
int silence() {
  vorn::outs().flush();
  std::fflush(stdout);
  int saved = dup(1);
  int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 1);
  close(devNull);
  return saved;
}

void restore(int saved) {
  vorn::outs().flush();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
}

double runNanos(vorn_ClockIface *iface, vorn_Object *clock) {
  auto start = std::chrono::steady_clock::now();
  iface->advanceCycles(clock, TenSeconds);
  auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(stop - start).count();
}

} // namespace

int main() {
  vorn_logSetLevel(voLL_Warning);
  vorn::clockmodel::registerClock();
  vorn::smp2::registerSmp2Sim();
  vorn_Object *clock = vorn_createObject("Clock", "clk0", nullptr);
  vorn_CreateArg args[] = {{"timesource", {}}, {nullptr, {}}};
  args[0].Val.Typ = voTY_Obj;
  args[0].Val.Obj = clock;
  vorn_Object *smp = vorn_createObject("Smp2Sim", "smp", args);
  char dirTemplate[] = "/tmp/smp2_links-XXXXXX";
  const char *dir = mkdtemp(dirTemplate);
  if (!clock || !smp || !dir) {
    std::fprintf(stderr, "smp2_links: could not set up\n");
    return 1;
  }
  std::string assembly = writeAssembly(dir);
  std::string schedule = writeSchedule(dir);
  std::string csv = std::string(dir) + "/rows.csv";
  // The loaders' progress lines are not part of the report.
  int savedOut = silence();
  int failed =
      command(smp, "import", {{"path", VORN_SMP2_SAMPLE_MODELS}}, voCOK_Path) ||
      command(smp, "load-assembly", {{"path", assembly}}) ||
      command(smp, "load-schedule", {{"path", schedule}});
  restore(savedOut);
  if (failed) {
    std::fprintf(stderr, "smp2_links: could not load the documents\n");
    return 1;
  }
  auto *iface =
      static_cast<vorn_ClockIface *>(vorn_getInterface(clock, "ClockIface", 0));

  const double transfers = double(Links) * 10000.0;
  double best = 0;
  std::printf("smp2_links: %d field links of 4 bytes per 1 ms event, 10 s of "
              "simulated time per run\n",
              Links);
  for (int run = 1; run <= 3; ++run) {
    double perTransfer = runNanos(iface, clock) / transfers;
    if (run == 1 || perTransfer < best)
      best = perTransfer;
    std::printf("run %d: %.2f ns per transfer\n", run, perTransfer);
  }
  std::printf("best: %.2f ns host time per 4-byte transfer (target under 50 "
              "ns)\n",
              best);

  for (int i = 0; i < SampledFields; ++i)
    command(smp, "sample-value",
            {{"path", "/Simulator/board/m" + std::to_string(i) + ".input"},
             {"label", "m" + std::to_string(i)}});
  vorn_Propval frequency{};
  frequency.Typ = voTY_Double;
  frequency.d = 1000.0;
  vorn_writeValue(smp, "sampleFreq", frequency, 0);
  if (command(smp, "open-sample-csv", {{"file", csv}}, voCOK_Path)) {
    std::fprintf(stderr, "smp2_links: could not open %s\n", csv.c_str());
    return 1;
  }
  double bestWithRows = 0;
  for (int run = 1; run <= 3; ++run) {
    double nanos = runNanos(iface, clock);
    if (run == 1 || nanos < bestWithRows)
      bestWithRows = nanos;
  }
  command(smp, "close-sample-csv", {});
  double perRow = (bestWithRows - best * transfers) / 10000.0;
  std::printf("CSV: %.0f ns host time per row of %d fields (%.0f ns per "
              "field)\n",
              perRow, SampledFields, perRow / SampledFields);
  savedOut = silence();
  vorn_objsysClear();
  restore(savedOut);
  std::remove(csv.c_str());
  std::remove(assembly.c_str());
  std::remove(schedule.c_str());
  rmdir(dir);
  return 0;
}
