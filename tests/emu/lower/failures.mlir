// What the lowering does not take: the whole conversion fails, with the
// reason on the error stream and no module printed.
// RUN: %not %emu-opt --lower-llvm-to-emu -split-input-file %s 2>&1 \
// RUN:   | %FileCheck %s --implicit-check-not=module \
// RUN:       --implicit-check-not="conversion succeeded"

// CHECK: failed to legalize operation 'llvm.mlir.global'
// CHECK: signalling pass failure
llvm.mlir.global internal @counter(0 : i32) : i32

// -----

// CHECK: failed to legalize operation 'llvm.alloca'
// CHECK: signalling pass failure
llvm.func @__emu_cpu_stack(%n: i64) {
  %0 = llvm.alloca %n x i32 : (i64) -> !llvm.ptr<i32>
  llvm.return
}

// -----

// CHECK: 'llvm.mlir.constant' whose value is not an integer of up to 64 bits
// CHECK: signalling pass failure
llvm.func @__emu_cpu_float() {
  %0 = llvm.mlir.constant(1.0 : f32) : f32
  %1 = llvm.fadd %0, %0 : f32
  llvm.return
}

// -----

// A floating-point parameter has no conversion.
// CHECK: function '__emu_cpu_fparam' has a type without conversion
// CHECK: signalling pass failure
llvm.func @__emu_cpu_fparam(%a: f32, %b: f32) -> f32 {
  %0 = llvm.fadd %a, %b : f32
  llvm.return %0 : f32
}

// -----

// Intrinsics other than the funnel shift are declined without a message.
// CHECK-NOT: unhandled call op
// CHECK: failed to legalize operation 'llvm.call'
// CHECK: signalling pass failure
llvm.func @__emu_cpu_copy(%d: !llvm.ptr<i8>, %s: !llvm.ptr<i8>, %n: i64) {
  %f = llvm.mlir.constant(false) : i1
  llvm.call @llvm.memcpy.p0i8.p0i8.i64(%d, %s, %n, %f) : (!llvm.ptr<i8>, !llvm.ptr<i8>, i64, i1) -> ()
  llvm.return
}
llvm.func @llvm.memcpy.p0i8.p0i8.i64(!llvm.ptr<i8>, !llvm.ptr<i8>, i64, i1)

// -----

// CHECK: unhandled call op to function: '__emu_getgrp'
// CHECK-NEXT: failed to legalize operation 'llvm.call'
// CHECK: signalling pass failure
llvm.func @__emu_instr_typo(%cpu: !llvm.ptr<i8>, %insn: i32) {
  %0 = llvm.call @__emu_getgrp(%cpu, %insn) : (!llvm.ptr<i8>, i32) -> i32
  llvm.return
}
llvm.func @__emu_getgrp(!llvm.ptr<i8>, i32) -> i32

// -----

// Subroutines are not called through the run-time prefix.
// CHECK: unhandled call op to function: '__emu_cpu_helper'
// CHECK: signalling pass failure
llvm.func @__emu_instr_calls(%cpu: !llvm.ptr<i8>, %insn: i32) {
  llvm.call @__emu_cpu_helper(%cpu) : (!llvm.ptr<i8>) -> ()
  llvm.return
}
llvm.func @__emu_cpu_helper(%cpu: !llvm.ptr<i8>) {
  llvm.return
}

// -----

// CHECK: function '__emu_instr_three' has 3 parameters; an instruction has two
// CHECK-NEXT: failed to legalize operation 'llvm.func'
// CHECK: signalling pass failure
llvm.func @__emu_instr_three(%cpu: !llvm.ptr<i8>, %insn: i32, %x: i32) {
  llvm.return
}

// -----

// CHECK: function '__emu_instr_one' has 1 parameters; an instruction has two
// CHECK: signalling pass failure
llvm.func @__emu_instr_one(%cpu: !llvm.ptr<i8>)

// -----

// A comparison whose value is used elsewhere than a branch or select.
// CHECK: signalling pass failure
llvm.func @__emu_cpu_flag(%a: i32, %b: i32) -> i32 {
  %0 = llvm.icmp "eq" %a, %b : i32
  %1 = llvm.zext %0 : i1 to i32
  llvm.return %1 : i32
}

// -----

// Malformed run-time calls.
// CHECK: call to '__emu_setgpr' with 2 arguments; it takes 3
// CHECK-NEXT: failed to legalize operation 'llvm.call'
// CHECK: signalling pass failure
llvm.func @__emu_instr_short(%cpu: !llvm.ptr<i8>, %r: i32) {
  llvm.call @__emu_setgpr(%cpu, %r) : (!llvm.ptr<i8>, i32) -> ()
  llvm.return
}
llvm.func @__emu_setgpr(!llvm.ptr<i8>, i32)

// -----

// CHECK: call to '__emu_atomic_cmp_exchange32' with 3 arguments; it takes 4
// CHECK: signalling pass failure
llvm.func @__emu_instr_short(%cpu: !llvm.ptr<i8>, %r: i32) {
  %a = llvm.zext %r : i32 to i64
  %0 = llvm.call @__emu_atomic_cmp_exchange32(%cpu, %a, %r) : (!llvm.ptr<i8>, i64, i32) -> i32
  llvm.return
}
llvm.func @__emu_atomic_cmp_exchange32(!llvm.ptr<i8>, i64, i32) -> i32

// -----

// CHECK: call to '__emu_getgpr' without a result of a convertible type
// CHECK: signalling pass failure
llvm.func @__emu_instr_void(%cpu: !llvm.ptr<i8>, %r: i32) {
  llvm.call @__emu_getgpr(%cpu, %r) : (!llvm.ptr<i8>, i32) -> ()
  llvm.return
}
llvm.func @__emu_getgpr(!llvm.ptr<i8>, i32)

// -----

// CHECK: call to '__emu_branchrel' whose annul flag is not a constant
// CHECK-NEXT: failed to legalize operation 'llvm.call'
// CHECK: signalling pass failure
llvm.func @__emu_instr_br(%cpu: !llvm.ptr<i8>, %d: i32) {
  llvm.call @__emu_branchrel(%cpu, %d, %d) : (!llvm.ptr<i8>, i32, i32) -> ()
  llvm.return
}
llvm.func @__emu_branchrel(!llvm.ptr<i8>, i32, i32)

// -----

// CHECK: call to '__emu_jumpto' with 2 arguments; it takes 3
// CHECK: signalling pass failure
llvm.func @__emu_instr_jmp(%cpu: !llvm.ptr<i8>, %d: i32) {
  llvm.call @__emu_jumpto(%cpu, %d) : (!llvm.ptr<i8>, i32) -> ()
  llvm.return
}
llvm.func @__emu_jumpto(!llvm.ptr<i8>, i32)

// -----

// CHECK: call to 'llvm.fshl.s' whose result is not an integer
// CHECK-NEXT: failed to legalize operation 'llvm.call'
// CHECK: signalling pass failure
llvm.func @__emu_cpu_fs(%a: !llvm.struct<(i32)>, %b: !llvm.struct<(i32)>, %s: !llvm.struct<(i32)>) {
  %0 = llvm.call @llvm.fshl.s(%a, %b, %s) : (!llvm.struct<(i32)>, !llvm.struct<(i32)>, !llvm.struct<(i32)>) -> !llvm.struct<(i32)>
  llvm.return
}
llvm.func @llvm.fshl.s(!llvm.struct<(i32)>, !llvm.struct<(i32)>, !llvm.struct<(i32)>) -> !llvm.struct<(i32)>

// -----

// CHECK: call to 'llvm.fshl.i32' without three arguments and a result
// CHECK: signalling pass failure
llvm.func @__emu_cpu_fs2(%a: i32) {
  %0 = llvm.call @llvm.fshl.i32(%a, %a) : (i32, i32) -> i32
  llvm.return
}
llvm.func @llvm.fshl.i32(i32, i32) -> i32

// -----

// Address computations outside what the generator sizes.
// CHECK: getelementptr with an index into !llvm.struct<(i8, i32)> that is not a constant field number
// CHECK-NEXT: failed to legalize operation 'llvm.getelementptr'
// CHECK: signalling pass failure
llvm.func @__emu_cpu_field(%p: !llvm.ptr<struct<(i8, i32)>>, %i: i64, %j: i32) {
  %0 = llvm.getelementptr %p[%i, %j] : (!llvm.ptr<struct<(i8, i32)>>, i64, i32) -> !llvm.ptr<i32>
  llvm.return
}

// -----

// CHECK: getelementptr with an index into i32
// CHECK-NEXT: failed to legalize operation 'llvm.getelementptr'
// CHECK: signalling pass failure
llvm.func @__emu_cpu_scalar(%p: !llvm.ptr<i32>, %i: i64) {
  %0 = llvm.getelementptr %p[%i, %i] : (!llvm.ptr<i32>, i64, i64) -> !llvm.ptr<i32>
  llvm.return
}

// -----

// CHECK: {{^}}f32{{$}}
// CHECK-NEXT: failed to legalize operation 'llvm.getelementptr'
// CHECK: signalling pass failure
llvm.func @__emu_cpu_sized(%p: !llvm.ptr<f32>, %i: i64) {
  %0 = llvm.getelementptr %p[%i] : (!llvm.ptr<f32>, i64) -> !llvm.ptr<f32>
  llvm.return
}

// -----

// CHECK: {{^}}!llvm.struct<()>{{$}}
// CHECK-NEXT: failed to legalize operation 'llvm.getelementptr'
// CHECK: signalling pass failure
llvm.func @__emu_cpu_empty(%p: !llvm.ptr<struct<()>>, %i: i64) {
  %0 = llvm.getelementptr %p[%i] : (!llvm.ptr<struct<()>>, i64) -> !llvm.ptr<struct<()>>
  llvm.return
}

// -----

!cpu = type !llvm.ptr<struct<"struct.cpu_t", (array<4 x i32>, i32)>>

// CHECK: processor-state getelementptr with an index that is not constant outside its last array step
// CHECK-NEXT: failed to legalize operation 'llvm.getelementptr'
// CHECK: signalling pass failure
llvm.func @__emu_instr_state(%cpu: !cpu, %i: i32) {
  %0 = llvm.mlir.constant(0 : i64) : i64
  %1 = llvm.getelementptr %cpu[%0, %i] : (!cpu, i64, i32) -> !llvm.ptr<i32>
  %2 = llvm.load %1 : !llvm.ptr<i32>
  llvm.return
}
