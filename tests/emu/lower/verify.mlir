// The lowering keeps what the call gives; the verifier after it rejects an
// exchange whose address is not 64 bits wide.
// RUN: %emu-opt --lower-llvm-to-emu -verify-diagnostics %s 2>&1 | %FileCheck %s
// CHECK: conversion succeeded

llvm.func @__emu_instr_swap(%cpu: !llvm.ptr<i8>, %a: i32) {
  // expected-error @+1 {{'emu.atomic_rmw_xchg' op operand #0 must be 64-bit signless integer, but got 'i32'}}
  %0 = llvm.call @__emu_atomic_exchange32(%cpu, %a, %a) : (!llvm.ptr<i8>, i32, i32) -> i32
  llvm.return
}
llvm.func @__emu_atomic_exchange32(!llvm.ptr<i8>, i32, i32) -> i32

// RUN: %not %emu-opt --lower-llvm-to-emu %s 2>&1 | %FileCheck --check-prefix=FAIL %s
// FAIL: conversion succeeded
// FAIL: error: 'emu.atomic_rmw_xchg' op operand #0 must be 64-bit signless integer
