// Loads, stores and pointer conversions.
// RUN: %emu-opt %s -split-input-file -verify-diagnostics | %FileCheck %s

// CHECK-LABEL: emu.func "memory"()
// CHECK: "emu.load"(%arg1) : (i64) -> i32
// CHECK: "emu.store"(%arg1, %arg2) : (i64, i1) -> ()
// CHECK: "emu.loadmem"(%arg0) : (i32) -> i16
// CHECK: "emu.storemem"(%arg0, %arg3) : (i32, si16) -> ()
// CHECK: "emu.probe_mem"(%arg4) : (ui32) -> i64
// CHECK: "emu.ptrtoint"(%arg1) : (i64) -> i32
// CHECK: "emu.inttoptr"(%arg0) : (i32) -> i64
emu.func "memory"() {type = (i32, i64, i1, si16, ui32) -> ()} {
^bb0(%a: i32, %p: i64, %c: i1, %s: si16, %u: ui32):
  %0 = "emu.load"(%p) : (i64) -> i32
  "emu.store"(%p, %c) : (i64, i1) -> ()
  %1 = "emu.loadmem"(%a) : (i32) -> i16
  "emu.storemem"(%a, %s) : (i32, si16) -> ()
  %2 = "emu.probe_mem"(%u) : (ui32) -> i64
  %3 = "emu.ptrtoint"(%p) : (i64) -> i32
  %4 = "emu.inttoptr"(%a) : (i32) -> i64
  "emu.return"() : () -> ()
}

// -----

// CHECK-LABEL: emu.func "names"()
// CHECK-NEXT: "emu.sextload"() : () -> ()
// CHECK-NEXT: "emu.zextload"() : () -> ()
// CHECK-NEXT: "emu.indexed_load"() : () -> ()
// CHECK-NEXT: "emu.indexed_sextload"() : () -> ()
// CHECK-NEXT: "emu.indexed_zextload"() : () -> ()
// CHECK-NEXT: "emu.indexed_store"() : () -> ()
// CHECK-NEXT: "emu.memcpy"() : () -> ()
// CHECK-NEXT: "emu.memmove"() : () -> ()
// CHECK-NEXT: "emu.memset"() : () -> ()
// CHECK-NEXT: "emu.bzero"() : () -> ()
// CHECK-NEXT: "emu.stackalloc"() {tag = 1 : i64} : () -> ()
emu.func "names"() {type = () -> ()} {
  "emu.sextload"() : () -> ()
  "emu.zextload"() : () -> ()
  "emu.indexed_load"() : () -> ()
  "emu.indexed_sextload"() : () -> ()
  "emu.indexed_zextload"() : () -> ()
  "emu.indexed_store"() : () -> ()
  "emu.memcpy"() : () -> ()
  "emu.memmove"() : () -> ()
  "emu.memset"() : () -> ()
  "emu.bzero"() : () -> ()
  "emu.stackalloc"() {tag = 1 : i64} : () -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "result"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.loadmem' op result #0 must be 1/8/16/32/64-bit integer, but got 'f32'}}
  %0 = "emu.loadmem"(%a) : (i32) -> f32
  "emu.return"() : () -> ()
}

// -----

emu.func "result"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.loadmem' op result #0 must be 1/8/16/32/64-bit integer, but got 'i128'}}
  %0 = "emu.loadmem"(%a) : (i32) -> i128
  "emu.return"() : () -> ()
}

// -----

emu.func "probe"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.probe_mem' op result #0 must be 64-bit signless integer, but got 'i32'}}
  %0 = "emu.probe_mem"(%a) : (i32) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "probe"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.probe_mem' op result #0 must be 64-bit signless integer, but got 'ui64'}}
  %0 = "emu.probe_mem"(%a) : (i32) -> ui64
  "emu.return"() : () -> ()
}

// -----

// A load of an aggregate, as a lowering that keeps the type would build it.
emu.func "aggregate"() {type = (i64) -> ()} {
^bb0(%p: i64):
  // expected-error@+1 {{'emu.load' op result #0 must be 1/8/16/32/64-bit integer, but got '!llvm.struct<(i32, i32)>'}}
  %0 = "emu.load"(%p) : (i64) -> !llvm.struct<(i32, i32)>
  "emu.return"() : () -> ()
}

// -----

emu.func "store"() {type = (f32, i32) -> ()} {
^bb0(%f: f32, %a: i32):
  // expected-error@+1 {{'emu.store' op operand #0 must be 1/8/16/32/64-bit integer, but got 'f32'}}
  "emu.store"(%f, %a) : (f32, i32) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "store"() {type = (i32, i128) -> ()} {
^bb0(%a: i32, %w: i128):
  // expected-error@+1 {{'emu.storemem' op operand #1 must be 1/8/16/32/64-bit integer, but got 'i128'}}
  "emu.storemem"(%a, %w) : (i32, i128) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "declared_operand"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.memcpy' op requires zero operands}}
  "emu.memcpy"(%a) : (i32) -> ()
  "emu.return"() : () -> ()
}

// -----

%p = emu.constant(0) : i64
// expected-error@+1 {{'emu.load' op expects parent op to be one of 'emu.instr, emu.func'}}
%0 = "emu.load"(%p) : (i64) -> i32
