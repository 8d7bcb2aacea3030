//===- Leon4InterpBench.cpp - Speed of the SPARC interpreter on a LEON4 ---===//
//
// The interpreter benchmark, built over the LEON4 variant: the same four
// measurements, for the "sparcv8/mac/casa" instance of the interpreter, to
// set beside Leon3InterpBench.
// Pin it to one core: taskset -c N build/bench/Leon4InterpBench
//
//===----------------------------------------------------------------------===//

#define VORN_INTERP_BENCH_LEON4
#include "SparcInterpBench.cpp"
