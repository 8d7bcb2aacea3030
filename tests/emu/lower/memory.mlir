// Address computation, loads and stores.
// RUN: %emu-opt --lower-llvm-to-emu -split-input-file %s 2>%t.err | %FileCheck %s
// RUN: %FileCheck --check-prefix=STATUS %s < %t.err
// STATUS: conversion succeeded

// Ordinary pointers: base + storage size of the pointee x index.
// CHECK-LABEL: emu.func "scale"()
// CHECK: ^bb0(%[[P:[a-z0-9]+]]: i64, %[[Q:[a-z0-9]+]]: i64, %[[R:[a-z0-9]+]]: i64, %[[N:[a-z0-9]+]]: i64):
// CHECK-NEXT: %[[S4:[0-9]+]] = emu.constant(4) : i64
// CHECK-NEXT: %[[M4:[0-9]+]] = emu.mul %[[S4]], %[[N]] : i64
// CHECK-NEXT: %[[A4:[0-9]+]] = emu.add %[[P]], %[[M4]] : i64
// CHECK-NEXT: %[[V:[0-9]+]] = "emu.load"(%[[A4]]) : (i64) -> i32
// CHECK-NEXT: %[[S1:[0-9]+]] = emu.constant(1) : i64
// CHECK-NEXT: %[[M1:[0-9]+]] = emu.mul %[[S1]], %[[N]] : i64
// CHECK-NEXT: %{{.*}} = emu.add %[[Q]], %[[M1]] : i64
// CHECK-NEXT: %[[S12:[0-9]+]] = emu.constant(1) : i64
// CHECK-NEXT: %[[M12:[0-9]+]] = emu.mul %[[S12]], %[[N]] : i64
// CHECK-NEXT: %[[A12:[0-9]+]] = emu.add %[[R]], %[[M12]] : i64
// CHECK-NEXT: %[[C12:[0-9]+]] = "emu.bitcast"(%[[A12]]) : (i64) -> i64
// CHECK-NEXT: "emu.store"(%[[C12]], %[[V]]) : (i64, i32) -> ()
llvm.func @__emu_cpu_scale(%p: !llvm.ptr<i32>, %q: !llvm.ptr<i1>, %r: !llvm.ptr<i12>, %n: i64) {
  %0 = llvm.getelementptr %p[%n] : (!llvm.ptr<i32>, i64) -> !llvm.ptr<i32>
  %1 = llvm.load %0 : !llvm.ptr<i32>
  %2 = llvm.getelementptr %q[%n] : (!llvm.ptr<i1>, i64) -> !llvm.ptr<i1>
  %3 = llvm.getelementptr %r[%n] : (!llvm.ptr<i12>, i64) -> !llvm.ptr<i12>
  %4 = llvm.bitcast %3 : !llvm.ptr<i12> to !llvm.ptr<i32>
  llvm.store %1, %4 : !llvm.ptr<i32>
  llvm.return
}

// -----

// Ordinary structs are packed: field 1 of (i8, i32) at 0 x 5 + 1; an array
// of three i16 is 6 bytes; an array index is scaled by its element.
// CHECK-LABEL: emu.func "packed"()
// CHECK: ^bb0(%[[P:[a-z0-9]+]]: i64, %[[A:[a-z0-9]+]]: i64, %[[I:[a-z0-9]+]]: i64):
// CHECK-NEXT: %[[Z:[0-9]+]] = emu.constant(0) : i64
// CHECK-NEXT: %{{.*}} = emu.constant(1) : i32
// CHECK-NEXT: %[[F:[0-9]+]] = emu.constant(1) : i64
// CHECK-NEXT: %[[FIVE:[0-9]+]] = emu.constant(5) : i64
// CHECK-NEXT: %[[SC:[0-9]+]] = emu.mul %[[FIVE]], %[[Z]] : i64
// CHECK-NEXT: %[[OFF:[0-9]+]] = emu.add %[[SC]], %[[F]] : i64
// CHECK-NEXT: %{{.*}} = emu.add %[[P]], %[[OFF]] : i64
// CHECK-NEXT: %[[ONE:[0-9]+]] = emu.constant(1) : i64
// CHECK-NEXT: %[[TWO:[0-9]+]] = emu.constant(2) : i64
// CHECK-NEXT: %[[EL:[0-9]+]] = emu.mul %[[TWO]], %[[I]] : i64
// CHECK-NEXT: %[[SIX:[0-9]+]] = emu.constant(6) : i64
// CHECK-NEXT: %[[ROW:[0-9]+]] = emu.mul %[[SIX]], %[[ONE]] : i64
// CHECK-NEXT: %[[OFF2:[0-9]+]] = emu.add %[[ROW]], %[[EL]] : i64
// CHECK-NEXT: %{{.*}} = emu.add %[[A]], %[[OFF2]] : i64
llvm.func @__emu_cpu_packed(%p: !llvm.ptr<struct<(i8, i32)>>, %a: !llvm.ptr<array<3 x i16>>, %i: i64) {
  %0 = llvm.mlir.constant(0 : i64) : i64
  %1 = llvm.mlir.constant(1 : i32) : i32
  %2 = llvm.getelementptr %p[%0, %1] : (!llvm.ptr<struct<(i8, i32)>>, i64, i32) -> !llvm.ptr<i32>
  %one = llvm.mlir.constant(1 : i64) : i64
  %3 = llvm.getelementptr %a[%one, %i] : (!llvm.ptr<array<3 x i16>>, i64, i64) -> !llvm.ptr<i16>
  llvm.return
}

// -----

!cpu = type !llvm.ptr<struct<"struct.cpu_t", (i8, i32, array<4 x i16>, struct<(i8, i64)>)>>

// The processor state follows the host layout: field 1 at 4, the array at
// 8 with a 2-byte stride, the nested struct at 16 with its i64 at 8.
// CHECK-LABEL: emu.instr "state"()
// CHECK: ^bb0(%{{.*}}: i64, %[[I:[a-z0-9]+]]: i32):
// CHECK: %[[G:[0-9]+]] = emu.constant(4) : i64
// CHECK-NEXT: %[[CP:[0-9]+]] = "emu.cpuptr"() : () -> i64
// CHECK-NEXT: %{{.*}} = emu.add %[[CP]], %[[G]] : i64
// CHECK-NEXT: %[[L:[0-9]+]] = emu.constant(4) : i64
// CHECK-NEXT: %[[V:[0-9]+]] = "emu.cpuload"(%[[L]]) : (i64) -> i32
// CHECK: %[[X:[0-9]+]] = emu.zext %[[I]] : i32 to i64
// CHECK: emu.trunc
// CHECK-NEXT: %[[C8:[0-9]+]] = emu.constant(8) : i64
// CHECK-NEXT: %[[Z2:[0-9]+]] = emu.constant(2) : i64
// CHECK-NEXT: %[[M:[0-9]+]] = emu.mul %[[X]], %[[Z2]] : i64
// CHECK-NEXT: %[[O:[0-9]+]] = emu.add %[[C8]], %[[M]] : i64
// CHECK-NEXT: "emu.cpustore"(%[[O]], %{{.*}}) : (i64, i16) -> ()
// CHECK: %[[G14:[0-9]+]] = emu.constant(14) : i64
// CHECK-NEXT: %[[P14:[0-9]+]] = "emu.cpuptr"() : () -> i64
// CHECK-NEXT: %{{.*}} = emu.add %[[P14]], %[[G14]] : i64
// CHECK-NEXT: %[[C14:[0-9]+]] = emu.constant(14) : i64
// CHECK-NEXT: %{{.*}} = "emu.cpuload"(%[[C14]]) : (i64) -> i16
// CHECK: emu.zext %{{[0-9]+}} : i32 to i64
// CHECK-NEXT: %[[C24:[0-9]+]] = emu.constant(24) : i64
// CHECK-NEXT: "emu.cpustore"(%[[C24]], %{{.*}}) : (i64, i64) -> ()
// CHECK-NEXT: "emu.return"
llvm.func @__emu_instr_state(%cpu: !cpu, %i: i32) {
  %0 = llvm.mlir.constant(0 : i64) : i64
  %1 = llvm.mlir.constant(1 : i32) : i32
  %2 = llvm.mlir.constant(2 : i32) : i32
  %3 = llvm.mlir.constant(3 : i32) : i32
  %4 = llvm.getelementptr %cpu[%0, %1] : (!cpu, i64, i32) -> !llvm.ptr<i32>
  %5 = llvm.load %4 : !llvm.ptr<i32>
  %x = llvm.zext %i : i32 to i64
  %6 = llvm.getelementptr %cpu[%0, %2, %x] : (!cpu, i64, i32, i64) -> !llvm.ptr<i16>
  %7 = llvm.trunc %5 : i32 to i16
  llvm.store %7, %6 : !llvm.ptr<i16>
  %k = llvm.mlir.constant(3 : i64) : i64
  %8 = llvm.getelementptr %cpu[%0, %2, %k] : (!cpu, i64, i32, i64) -> !llvm.ptr<i16>
  %9 = llvm.load %8 : !llvm.ptr<i16>
  %10 = llvm.getelementptr %cpu[%0, %3, %1] : (!cpu, i64, i32, i32) -> !llvm.ptr<i64>
  %11 = llvm.zext %5 : i32 to i64
  llvm.store %11, %10 : !llvm.ptr<i64>
  llvm.return
}

// -----

// A struct that only resembles the processor state is an ordinary pointer.
// CHECK-LABEL: emu.func "lookalike"()
// CHECK-NOT: emu.cpu
// CHECK: "emu.load"
llvm.func @__emu_cpu_lookalike(%p: !llvm.ptr<struct<"struct.cpu_t2", (i8, i32)>>) -> i32 {
  %0 = llvm.mlir.constant(0 : i64) : i64
  %1 = llvm.mlir.constant(1 : i32) : i32
  %2 = llvm.getelementptr %p[%0, %1] : (!llvm.ptr<struct<"struct.cpu_t2", (i8, i32)>>, i64, i32) -> !llvm.ptr<i32>
  %3 = llvm.load %2 : !llvm.ptr<i32>
  llvm.return %3 : i32
}
