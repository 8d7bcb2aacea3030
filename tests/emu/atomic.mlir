// Locked accesses, exchanges and fences.
// RUN: %emu-opt %s -split-input-file -verify-diagnostics | %FileCheck %s

// CHECK-LABEL: emu.func "atomic"()
// CHECK: "emu.locking_loadmem"(%arg3) : (ui64) -> i32
// CHECK: "emu.unlocking_storemem"(%arg0, %arg0) : (i32, i32) -> ()
// CHECK: "emu.atomic_rmw_xchg"(%arg1, %arg0) : (i64, i32) -> i8
// CHECK: "emu.atomic_cmpxchg"(%arg1, %arg2, %arg0) : (i64, i16, i32) -> i8
// CHECK: "emu.atomic_rmw_add"(%arg0, %arg0) : (i32, i32) -> i32
// CHECK: "emu.atomic_rmw_sub"(%arg1, %arg0) : (i64, i32) -> i64
// CHECK: "emu.atomic_rmw_and"(%arg1, %arg0) : (i64, i32) -> i32
// CHECK: "emu.atomic_rmw_or"(%arg1, %arg1) : (i64, i64) -> i64
// CHECK: "emu.atomic_rmw_xor"(%arg1, %arg1) : (i64, i64) -> i64
// CHECK: "emu.atomic_rmw_nand"(%arg1, %arg1) : (i64, i64) -> i64
// CHECK: "emu.fence"() : () -> ()
// CHECK: "emu.atomic_rmw_smax"() : () -> ()
// CHECK: "emu.atomic_rmw_smin"() : () -> ()
// CHECK: "emu.atomic_rmw_umax"() : () -> ()
// CHECK: "emu.atomic_rmw_umin"() : () -> ()
// CHECK: "emu.atomic_rmw_fadd"() : () -> ()
// CHECK: "emu.atomic_rmw_fsub"() {tag = 1 : i64} : () -> ()
emu.func "atomic"() {type = (i32, i64, i16, ui64) -> ()} {
^bb0(%a: i32, %p: i64, %h: i16, %u: ui64):
  %0 = "emu.locking_loadmem"(%u) : (ui64) -> i32
  "emu.unlocking_storemem"(%a, %a) : (i32, i32) -> ()
  %1 = "emu.atomic_rmw_xchg"(%p, %a) : (i64, i32) -> i8
  %2 = "emu.atomic_cmpxchg"(%p, %h, %a) : (i64, i16, i32) -> i8
  %3 = "emu.atomic_rmw_add"(%a, %a) : (i32, i32) -> i32
  %4 = "emu.atomic_rmw_sub"(%p, %a) : (i64, i32) -> i64
  %5 = "emu.atomic_rmw_and"(%p, %a) : (i64, i32) -> i32
  %6 = "emu.atomic_rmw_or"(%p, %p) : (i64, i64) -> i64
  %7 = "emu.atomic_rmw_xor"(%p, %p) : (i64, i64) -> i64
  %8 = "emu.atomic_rmw_nand"(%p, %p) : (i64, i64) -> i64
  "emu.fence"() : () -> ()
  "emu.atomic_rmw_smax"() : () -> ()
  "emu.atomic_rmw_smin"() : () -> ()
  "emu.atomic_rmw_umax"() : () -> ()
  "emu.atomic_rmw_umin"() : () -> ()
  "emu.atomic_rmw_fadd"() : () -> ()
  "emu.atomic_rmw_fsub"() {tag = 1 : i64} : () -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "xchg_ptr"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.atomic_rmw_xchg' op operand #0 must be 64-bit signless integer, but got 'i32'}}
  %0 = "emu.atomic_rmw_xchg"(%a, %a) : (i32, i32) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "cmpxchg_ptr"() {type = (ui64, i32) -> ()} {
^bb0(%u: ui64, %a: i32):
  // expected-error@+1 {{'emu.atomic_cmpxchg' op operand #0 must be 64-bit signless integer, but got 'ui64'}}
  %0 = "emu.atomic_cmpxchg"(%u, %a, %a) : (ui64, i32, i32) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "cmpxchg_value"() {type = (i64, i128) -> ()} {
^bb0(%p: i64, %w: i128):
  // expected-error@+1 {{'emu.atomic_cmpxchg' op operand #2 must be 1/8/16/32/64-bit integer, but got 'i128'}}
  %0 = "emu.atomic_cmpxchg"(%p, %p, %w) : (i64, i64, i128) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "rmw_result"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.atomic_rmw_nand' op result #0 must be 1/8/16/32/64-bit integer, but got 'f64'}}
  %0 = "emu.atomic_rmw_nand"(%a, %a) : (i32, i32) -> f64
  "emu.return"() : () -> ()
}

// -----

emu.func "fence_result"() {type = () -> ()} {
  // expected-error@+1 {{'emu.fence' op requires zero results}}
  %0 = "emu.fence"() : () -> i1
  "emu.return"() : () -> ()
}

// -----

%a = emu.constant(0) : i32
// expected-error@+1 {{'emu.unlocking_storemem' op expects parent op to be one of 'emu.instr, emu.func'}}
"emu.unlocking_storemem"(%a, %a) : (i32, i32) -> ()
