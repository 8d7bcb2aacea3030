// Minimum, maximum, single bits and the bit-counting names.
// RUN: %emu-opt %s -split-input-file -verify-diagnostics | %FileCheck %s

// CHECK-LABEL: emu.func "bits"()
// CHECK: "emu.smax"(%arg0, %arg0) : (i32, i32) -> i32
// CHECK: "emu.smin"(%arg0, %arg0) : (i32, i32) -> i32
// CHECK: "emu.umax"(%arg1, %arg1) : (i64, i64) -> i64
// CHECK: "emu.umin"(%arg1, %arg1) : (i64, i64) -> i64
// CHECK: emu.bitset %arg0 : i32
// CHECK: "emu.test"(%arg2) : (i1) -> ()
// CHECK: "emu.test"(%arg3) : (si16) -> ()
// CHECK: "emu.ctlz"() : () -> ()
// CHECK: "emu.cttz"() : () -> ()
// CHECK: "emu.ctpop"() : () -> ()
// CHECK: "emu.epar"() : () -> ()
// CHECK: "emu.opar"() : () -> ()
// CHECK: "emu.bswap"() : () -> ()
// CHECK: "emu.bitreverse"() {tag = 1 : i64} : () -> ()
emu.func "bits"() {type = (i32, i64, i1, si16) -> ()} {
^bb0(%a: i32, %b: i64, %c: i1, %s: si16):
  %0 = "emu.smax"(%a, %a) : (i32, i32) -> i32
  %1 = "emu.smin"(%a, %a) : (i32, i32) -> i32
  %2 = "emu.umax"(%b, %b) : (i64, i64) -> i64
  %3 = "emu.umin"(%b, %b) : (i64, i64) -> i64
  %4 = "emu.bitset"(%a) : (i32) -> i32
  "emu.test"(%c) : (i1) -> ()
  "emu.test"(%s) : (si16) -> ()
  "emu.ctlz"() : () -> ()
  "emu.cttz"() : () -> ()
  "emu.ctpop"() : () -> ()
  "emu.epar"() : () -> ()
  "emu.opar"() : () -> ()
  "emu.bswap"() : () -> ()
  "emu.bitreverse"() {tag = 1 : i64} : () -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "bitset_resolve"() {type = (i64) -> ()} {
^bb0(%b: i64):
  // expected-note@-1 {{prior use here}}
  // expected-error@+1 {{use of value '%b' expects different type than prior uses: 'i32' vs 'i64'}}
  %0 = emu.bitset %b : i32
  "emu.return"() : () -> ()
}

// -----

emu.func "same_type"() {type = (i32, i64) -> ()} {
^bb0(%a: i32, %b: i64):
  // expected-error@+1 {{'emu.smax' op requires the same type for all operands and results}}
  %0 = "emu.smax"(%a, %b) : (i32, i64) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "test_wide"() {type = (i128) -> ()} {
^bb0(%w: i128):
  // expected-error@+1 {{'emu.test' op operand #0 must be 1/8/16/32/64-bit integer, but got 'i128'}}
  "emu.test"(%w) : (i128) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "test_float"() {type = (f32) -> ()} {
^bb0(%f: f32):
  // expected-error@+1 {{'emu.test' op operand #0 must be 1/8/16/32/64-bit integer, but got 'f32'}}
  "emu.test"(%f) : (f32) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "test_result"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.test' op requires zero results}}
  %0 = "emu.test"(%a) : (i32) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "bitset_width"() {type = (i7) -> ()} {
^bb0(%a: i7):
  // expected-error@+1 {{'emu.bitset' op operand #0 must be 1/8/16/32/64-bit integer, but got 'i7'}}
  %0 = emu.bitset %a : i7
  "emu.return"() : () -> ()
}

// -----

emu.func "declared_result"() {type = () -> ()} {
  // expected-error@+1 {{'emu.ctpop' op requires zero results}}
  %0 = "emu.ctpop"() : () -> i32
  "emu.return"() : () -> ()
}
