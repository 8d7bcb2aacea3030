// Integer arithmetic, logic and shifts.
// RUN: %emu-opt %s -split-input-file -verify-diagnostics | %FileCheck %s

// The operations without a form of their own print generically; all five
// widths and any signedness pass.
// CHECK-LABEL: emu.func "generic"()
// CHECK: "emu.not"(%arg0) : (i32) -> i32
// CHECK: "emu.neg"(%arg0) : (i32) -> i32
// CHECK: "emu.abs"(%arg0) : (i32) -> i32
// CHECK: "emu.shl"(%arg0, %arg0) : (i32, i32) -> i32
// CHECK: "emu.lshr"(%arg1, %arg1) : (i64, i64) -> i64
// CHECK: "emu.ashr"(%arg2, %arg2) : (i8, i8) -> i8
// CHECK: "emu.rotl"(%arg3, %arg3) : (i16, i16) -> i16
// CHECK: "emu.rotr"(%arg0, %arg0) : (i32, i32) -> i32
// CHECK: emu.and %arg4, %arg4 : i1
// CHECK: emu.or %arg4, %arg4 : i1
// CHECK: emu.xor %arg4, %arg4 : i1
// CHECK: emu.add %arg5, %arg5 : ui32
// CHECK: emu.mul %arg6, %arg6 : si64
emu.func "generic"() {type = (i32, i64, i8, i16, i1, ui32, si64) -> ()} {
^bb0(%a: i32, %b: i64, %c: i8, %d: i16, %e: i1, %u: ui32, %s: si64):
  %0 = "emu.not"(%a) : (i32) -> i32
  %1 = "emu.neg"(%a) : (i32) -> i32
  %2 = "emu.abs"(%a) : (i32) -> i32
  %3 = "emu.shl"(%a, %a) : (i32, i32) -> i32
  %4 = "emu.lshr"(%b, %b) : (i64, i64) -> i64
  %5 = "emu.ashr"(%c, %c) : (i8, i8) -> i8
  %6 = "emu.rotl"(%d, %d) : (i16, i16) -> i16
  %7 = "emu.rotr"(%a, %a) : (i32, i32) -> i32
  %8 = emu.and %e, %e : i1
  %9 = emu.or %e, %e : i1
  %10 = emu.xor %e, %e : i1
  %11 = emu.add %u, %u : ui32
  %12 = emu.mul %s, %s : si64
  "emu.return"() : () -> ()
}

// -----

// emu.add and emu.addc may stand anywhere, a module body included.
// CHECK: %[[K:.*]] = emu.constant(1) : i32
// CHECK: emu.add %[[K]], %[[K]] : i32
// CHECK: emu.addc %[[K]], %[[K]] : i32
%k = emu.constant(1) : i32
%0 = emu.add %k, %k : i32
%1 = emu.addc %k, %k : i32

// -----

%k = emu.constant(1) : i32
// expected-error@+1 {{'emu.sub' op expects parent op to be one of 'emu.instr, emu.func'}}
%0 = emu.sub %k, %k : i32

// -----

%k = emu.constant(1) : i32
// expected-error@+1 {{'emu.subc' op expects parent op to be one of 'emu.instr, emu.func'}}
%0 = emu.subc %k, %k : i32

// -----

%k = emu.constant(1) : i32
// expected-error@+1 {{'emu.mul' op expects parent op to be one of 'emu.instr, emu.func'}}
%0 = emu.mul %k, %k : i32

// -----

%k = emu.constant(1) : i128
// expected-error@+1 {{'emu.add' op operand #0 must be 1/8/16/32/64-bit integer, but got 'i128'}}
%0 = emu.add %k, %k : i128

// -----

emu.func "odd_width"() {type = (i24) -> ()} {
^bb0(%a: i24):
  // expected-error@+1 {{'emu.xor' op operand #0 must be 1/8/16/32/64-bit integer, but got 'i24'}}
  %0 = emu.xor %a, %a : i24
  "emu.return"() : () -> ()
}

// -----

emu.func "float"() {type = (f32) -> ()} {
^bb0(%a: f32):
  // expected-error@+1 {{'emu.not' op operand #0 must be 1/8/16/32/64-bit integer, but got 'f32'}}
  %0 = "emu.not"(%a) : (f32) -> f32
  "emu.return"() : () -> ()
}

// -----

emu.func "index"() {type = (index) -> ()} {
^bb0(%a: index):
  // expected-error@+1 {{'emu.abs' op operand #0 must be 1/8/16/32/64-bit integer, but got 'index'}}
  %0 = "emu.abs"(%a) : (index) -> index
  "emu.return"() : () -> ()
}

// -----

// The amount of a shift has the type of the shifted value.
emu.func "narrow_amount"() {type = (i32, i8) -> ()} {
^bb0(%a: i32, %n: i8):
  // expected-error@+1 {{'emu.shl' op requires the same type for all operands and results}}
  %0 = "emu.shl"(%a, %n) : (i32, i8) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "result_type"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.rotl' op requires the same type for all operands and results}}
  %0 = "emu.rotl"(%a, %a) : (i32, i32) -> i64
  "emu.return"() : () -> ()
}

// -----

// In the custom form the one type stands for all three values.
emu.func "resolve"() {type = (i32, i64) -> ()} {
^bb0(%a: i32, %b: i64):
  // expected-note@-1 {{prior use here}}
  // expected-error@+1 {{use of value '%b' expects different type than prior uses: 'i32' vs 'i64'}}
  %0 = emu.sub %a, %b : i32
  "emu.return"() : () -> ()
}

// -----

emu.func "arity"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.neg' op requires a single operand}}
  %0 = "emu.neg"(%a, %a) : (i32, i32) -> i32
  "emu.return"() : () -> ()
}
