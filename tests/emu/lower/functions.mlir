// Function kinds by name, signatures and the type rules.
// RUN: %emu-opt --lower-llvm-to-emu -split-input-file %s 2>%t.err | %FileCheck %s
// RUN: %FileCheck --check-prefix=STATUS %s < %t.err

// Only run-time declarations: an empty module.
// CHECK-LABEL: module
// CHECK-NOT: emu.
// CHECK-NOT: llvm.
// STATUS: conversion succeeded
llvm.func @__emu_getgpr(!llvm.ptr<i8>, i32) -> i32
llvm.func @__emu_seticc_z(!llvm.ptr<i8>)

// -----

// The prefix alone names the empty instruction; other names go, whatever
// their length.
// CHECK-LABEL: module
// CHECK: emu.instr ""()
// CHECK-NEXT: ^bb0(%{{.*}}: i64, %{{.*}}: i32):
// CHECK-NEXT: "emu.return"() : () -> ()
// CHECK: emu.instr "add"()
// CHECK-NOT: emu.{{instr|func}}
// STATUS: conversion succeeded
llvm.func @__emu_instr_(%cpu: !llvm.ptr<i8>, %insn: i32) {
  llvm.return
}
llvm.func @__emu_instr_add(%cpu: !llvm.ptr<i8>, %insn: i32) {
  llvm.return
}
llvm.func @f(%a: i32) -> i32 {
  llvm.return %a : i32
}
llvm.func @__emu_instruction_helper(%a: i32) -> i32 {
  llvm.return %a : i32
}
llvm.func @__emu_cp(%a: i32) {
  llvm.return
}

// -----

// Subroutines: void becomes none, a pointer i64, a struct or array stays.
// CHECK-LABEL: module
// CHECK: emu.func "flush"() {type = (i64, i32) -> none}
// CHECK-NEXT: ^bb0(%{{.*}}: i64, %{{.*}}: i32):
// CHECK: emu.func "pair"() {type = (!llvm.struct<(i32, i8)>, !llvm.array<2 x i16>) -> i64}
// CHECK: emu.func ""() {type = () -> i32}
// STATUS: conversion succeeded
llvm.func @__emu_cpu_flush(%p: !llvm.ptr<struct<"struct.cpu_t", (i32)>>, %n: i32) {
  llvm.return
}
llvm.func @__emu_cpu_pair(%s: !llvm.struct<(i32, i8)>, %a: !llvm.array<2 x i16>) -> !llvm.ptr<i8> {
  %0 = llvm.mlir.null : !llvm.ptr<i8>
  llvm.return %0 : !llvm.ptr<i8>
}
llvm.func @__emu_cpu_() -> i32 {
  %0 = llvm.mlir.constant(7 : i32) : i32
  llvm.return %0 : i32
}

// -----

// Block arguments of later blocks take converted types too.
// CHECK-LABEL: emu.instr "phi"()
// CHECK: ^bb1(%[[P:[0-9]+]]: i64):
// CHECK-NEXT: %{{.*}} = "emu.load"(%[[P]]) : (i64) -> i32
llvm.func @__emu_instr_phi(%cpu: !llvm.ptr<i8>, %insn: i32) {
  %0 = llvm.bitcast %cpu : !llvm.ptr<i8> to !llvm.ptr<i32>
  llvm.br ^bb1(%0 : !llvm.ptr<i32>)
^bb1(%p: !llvm.ptr<i32>):
  %1 = llvm.load %p : !llvm.ptr<i32>
  llvm.return
}
