//===- Leon3InterpBench.cpp - Speed of the SPARC interpreter on a LEON3 ---===//
//
// The interpreter benchmark, built over the LEON3 variant: the same four
// measurements, for the "sparcv8/mac" instance of the interpreter.
// Pin it to one core: taskset -c N build/bench/Leon3InterpBench
//
//===----------------------------------------------------------------------===//

#define VORN_INTERP_BENCH_LEON3
#include "SparcInterpBench.cpp"
