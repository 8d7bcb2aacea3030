// Arithmetic, comparisons folded into branches and selects, constants.
// RUN: %emu-opt --lower-llvm-to-emu -split-input-file %s 2>%t.err | %FileCheck %s
// RUN: %FileCheck --check-prefix=STATUS %s < %t.err
// STATUS: conversion succeeded

// CHECK-LABEL: emu.func "ops"()
// CHECK: ^bb0(%[[A:[a-z0-9]+]]: i32, %[[B:[a-z0-9]+]]: i32):
// CHECK: %[[ONE:[0-9]+]] = emu.constant(1) : i32
// CHECK-NEXT: %[[TWO:[0-9]+]] = emu.constant(2) : i32
// CHECK-NEXT: %[[M1:[0-9]+]] = emu.constant(4294967295) : i32
// CHECK-NEXT: %[[FIVE:[0-9]+]] = emu.constant(5) : i32
// CHECK-NEXT: emu.add %[[A]], %[[B]] : i32
// CHECK-NEXT: emu.sub %[[A]], %[[B]] : i32
// CHECK-NEXT: emu.and %[[A]], %[[B]] : i32
// CHECK-NEXT: emu.or %[[A]], %[[B]] : i32
// CHECK-NEXT: "emu.lshr"(%[[A]], %[[B]])
// CHECK-NEXT: "emu.ashr"(%[[A]], %[[B]])
// CHECK-NEXT: "emu.sdiv"(%[[A]], %[[B]])
// CHECK-NEXT: "emu.udiv"(%[[A]], %[[B]])
// CHECK-NEXT: emu.mul %[[A]], %[[B]] : i32
// CHECK-NEXT: emu.bitset %[[B]] : i32
// CHECK-NEXT: "emu.shl"(%[[TWO]], %[[B]])
// CHECK-NEXT: "emu.not"(%[[A]]) : (i32) -> i32
// CHECK-NEXT: "emu.not"(%[[A]]) : (i32) -> i32
// CHECK-NEXT: emu.xor %[[FIVE]], %[[M1]] : i32
// CHECK-NEXT: emu.xor %[[A]], %[[B]] : i32
// CHECK-NEXT: emu.sext %[[A]] : i32 to i64
// CHECK-NEXT: emu.zext %[[A]] : i32 to i64
// CHECK-NEXT: emu.trunc %[[A]] : i32 to i8
// CHECK-NEXT: "emu.bitcast"(%[[A]]) : (i32) -> i32
llvm.func @__emu_cpu_ops(%a: i32, %b: i32) {
  %one = llvm.mlir.constant(1 : i32) : i32
  %two = llvm.mlir.constant(2 : i32) : i32
  %m1 = llvm.mlir.constant(-1 : i32) : i32
  %five = llvm.mlir.constant(5 : i32) : i32
  %0 = llvm.add %a, %b : i32
  %1 = llvm.sub %a, %b : i32
  %2 = llvm.and %a, %b : i32
  %3 = llvm.or %a, %b : i32
  %4 = llvm.lshr %a, %b : i32
  %5 = llvm.ashr %a, %b : i32
  %6 = llvm.sdiv %a, %b : i32
  %7 = llvm.udiv %a, %b : i32
  %8 = llvm.mul %a, %b : i32
  %9 = llvm.shl %one, %b : i32
  %10 = llvm.shl %two, %b : i32
  %11 = llvm.xor %m1, %a : i32
  %12 = llvm.xor %a, %m1 : i32
  %13 = llvm.xor %five, %m1 : i32
  %14 = llvm.xor %a, %b : i32
  %15 = llvm.sext %a : i32 to i64
  %16 = llvm.zext %a : i32 to i64
  %17 = llvm.trunc %a : i32 to i8
  %18 = llvm.bitcast %a : i32 to i32
  llvm.return
}

// -----

// Constants keep their width with the value zero-extended; null is 0.
// CHECK-LABEL: emu.func "constants"()
// CHECK-NEXT: emu.constant(-1) : i64
// CHECK-NEXT: emu.constant(255) : i8
// CHECK-NEXT: emu.constant(1) : i1
// CHECK-NEXT: emu.constant(32768) : i16
// CHECK-NEXT: emu.constant(0) : i64
llvm.func @__emu_cpu_constants() {
  %0 = llvm.mlir.constant(-1 : i64) : i64
  %1 = llvm.mlir.constant(-1 : i8) : i8
  %2 = llvm.mlir.constant(true) : i1
  %3 = llvm.mlir.constant(-32768 : i16) : i16
  %4 = llvm.mlir.null : !llvm.ptr<i32>
  llvm.return
}

// -----

// A comparison folds into its branch; any other condition is tested
// against a 1-bit zero.
// CHECK-LABEL: emu.func "branches"()
// CHECK: ^bb0(%[[A:[a-z0-9]+]]: i32, %[[B:[a-z0-9]+]]: i32, %[[C:[a-z0-9]+]]: i1):
// CHECK-NEXT: emu.brcond %[[A]] : i32 Ult %[[B]] : i32, ^bb1(%[[A]] : i32), ^bb2
// CHECK-NEXT: ^bb1(%[[X:[0-9]+]]: i32):
// CHECK-NEXT: %[[Z:[0-9]+]] = emu.constant(0) : i1
// CHECK-NEXT: emu.brcond %[[C]] : i1 Ne %[[Z]] : i1, ^bb2, ^bb3(%[[X]], %[[B]] : i32, i32)
// CHECK-NEXT: ^bb2:
// CHECK-NEXT: "emu.return"() : () -> ()
// CHECK-NEXT: ^bb3(%[[Y:[0-9]+]]: i32, %{{[0-9]+}}: i32):
// CHECK-NEXT: emu.br ^bb2
llvm.func @__emu_cpu_branches(%a: i32, %b: i32, %c: i1) {
  %0 = llvm.icmp "ult" %a, %b : i32
  llvm.cond_br %0, ^bb1(%a : i32), ^bb2
^bb1(%x: i32):
  llvm.cond_br %c, ^bb2, ^bb3(%x, %b : i32, i32)
^bb2:
  llvm.return
^bb3(%y: i32, %z: i32):
  llvm.br ^bb2
}

// -----

// Every predicate maps to its condition.
// CHECK-LABEL: emu.func "predicates"()
// CHECK: emu.select %[[A:[a-z0-9]+]] : i32 Sgt %[[B:[a-z0-9]+]] : i32, %[[T:[a-z0-9]+]] : i64, %[[F:[a-z0-9]+]] : i64 : i64
// CHECK-NEXT: emu.select %[[A]] : i32 Eq %[[B]] : i32
// CHECK-NEXT: emu.select %[[A]] : i32 Ne %[[B]] : i32
// CHECK-NEXT: emu.select %[[A]] : i32 Slt %[[B]] : i32
// CHECK-NEXT: emu.select %[[A]] : i32 Sle %[[B]] : i32
// CHECK-NEXT: emu.select %[[A]] : i32 Sge %[[B]] : i32
// CHECK-NEXT: emu.select %[[A]] : i32 Ult %[[B]] : i32
// CHECK-NEXT: emu.select %[[A]] : i32 Ule %[[B]] : i32
// CHECK-NEXT: emu.select %[[A]] : i32 Ugt %[[B]] : i32
// CHECK-NEXT: emu.select %[[A]] : i32 Uge %[[B]] : i32
// CHECK-NEXT: %[[Z:[0-9]+]] = emu.constant(0) : i1
// CHECK-NEXT: emu.select %[[C:[a-z0-9]+]] : i1 Ne %[[Z]] : i1, %[[T]] : i64, %[[F]] : i64 : i64
// CHECK-NEXT: "emu.return"(%{{[0-9]+}}) : (i64) -> ()
llvm.func @__emu_cpu_predicates(%a: i32, %b: i32, %c: i1, %t: !llvm.ptr<i8>, %f: !llvm.ptr<i8>) -> !llvm.ptr<i8> {
  %0 = llvm.icmp "sgt" %a, %b : i32
  %1 = llvm.select %0, %t, %f : i1, !llvm.ptr<i8>
  %2 = llvm.icmp "eq" %a, %b : i32
  %3 = llvm.select %2, %t, %f : i1, !llvm.ptr<i8>
  %4 = llvm.icmp "ne" %a, %b : i32
  %5 = llvm.select %4, %t, %f : i1, !llvm.ptr<i8>
  %6 = llvm.icmp "slt" %a, %b : i32
  %7 = llvm.select %6, %t, %f : i1, !llvm.ptr<i8>
  %8 = llvm.icmp "sle" %a, %b : i32
  %9 = llvm.select %8, %t, %f : i1, !llvm.ptr<i8>
  %10 = llvm.icmp "sge" %a, %b : i32
  %11 = llvm.select %10, %t, %f : i1, !llvm.ptr<i8>
  %12 = llvm.icmp "ult" %a, %b : i32
  %13 = llvm.select %12, %t, %f : i1, !llvm.ptr<i8>
  %14 = llvm.icmp "ule" %a, %b : i32
  %15 = llvm.select %14, %t, %f : i1, !llvm.ptr<i8>
  %16 = llvm.icmp "ugt" %a, %b : i32
  %17 = llvm.select %16, %t, %f : i1, !llvm.ptr<i8>
  %18 = llvm.icmp "uge" %a, %b : i32
  %19 = llvm.select %18, %t, %f : i1, !llvm.ptr<i8>
  %20 = llvm.select %c, %t, %f : i1, !llvm.ptr<i8>
  llvm.return %20 : !llvm.ptr<i8>
}
