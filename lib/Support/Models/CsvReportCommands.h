//===- CsvReportCommands.h - The CSV report commands of measurement models -===//
//
// The profiler and the sampler take a "freq" on "new" and write their rows
// to a CSV file opened and closed by "open-csv" and "close-csv"; the file
// handling and the registration of those commands live here once.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_CSVREPORTCOMMANDS_H
#define VORN_LIB_SUPPORT_CSVREPORTCOMMANDS_H

#include "vorn/Commands.h"
#include "vorn/Objsys.h"
#include "vorn/Assert.h"
#include "vorn/Logging.h"
#include "vorn/Propval.h"
#include "vorn/Support/OutStream.h"

#include <cmath>
#include <cstring>

namespace vorn {
namespace csvreport {

/// Opens the file named by the "file" option into Csv; false, with the
/// command's error raised, when one is open already or it cannot be opened.
inline bool open(FStream *&Csv, void *Interp, int Argc,
                 const vorn_CmdArg *Argv) {
  if (Csv) {
    vorn_raiseCmdError(Interp, "CSV file is already open, close it first.");
    return false;
  }
  const vorn_CmdArg *File = vorn_classCmdGetOption(Argc, Argv, "file");
  Csv = new FStream(File && File->String ? File->String : "");
  if (!Csv->isOpen()) {
    vorn_raiseCmdError(Interp, "Could not open CSV file for writing.");
    return false;
  }
  return true;
}

/// Flushes and closes Csv when it is open; a write that failed on the way
/// is logged.
inline void close(FStream *&Csv) {
  if (!Csv)
    return;
  if (Csv->isOpen() && !Csv->close())
    vorn_logError(nullptr, "CSV file not completely written: %s",
                  Csv->failure().c_str());
  delete Csv;
  Csv = nullptr;
}

/// The "freq" create argument (1 Hz when absent) into Freq; false, with an
/// error naming \p Who and what the period is for, when it is not a
/// positive finite number.
inline bool createFrequency(int32_t Argc, const vorn_CreateArg *Args,
                            const char *Who, const char *Doing, double &Freq) {
  Freq = 1.0;
  for (int32_t I = 0; Args && I < Argc && Args[I].Key; ++I)
    if (std::strcmp(Args[I].Key, "freq") == 0)
      Freq = vorn_asDouble(Args[I].Val);
  if (Freq > 0.0 && std::isfinite(Freq))
    return true;
  vorn_logError(nullptr, "%s: frequency %g refused: %s needs a positive "
                         "frequency",
                Who, Freq, Doing);
  return false;
}

/// Adds "freq" to the class's "new" and the "open-csv"/"close-csv" commands.
inline void registerCommands(vorn_Class *Cls, vorn_ClassCommandFunc OpenCmd,
                             vorn_ClassCommandFunc CloseCmd) {
  void *NewCmd = vorn_classGetCmd(Cls, "new");
  if (!NewCmd)
    NewCmd = vorn_classGetCmd(Cls->Super.Class, "new");
  VORN_ASSERT(NewCmd != nullptr, "");
  vorn_classCmdAddParam(NewCmd, "freq", voCOK_Double, 0, "frequency in Hz");
  void *Open =
      vorn_createClassCmd(Cls, "open-csv", "Specify CSV output file", OpenCmd);
  vorn_classCmdAddParam(Open, "file", voCOK_Path, 1, "CSV file to write to");
  vorn_createClassCmd(Cls, "close-csv", "Specify CSV output file", CloseCmd);
}

} // namespace csvreport
} // namespace vorn

#endif
