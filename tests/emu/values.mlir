// Constants, selection and width conversion.
// RUN: %emu-opt %s -split-input-file -verify-diagnostics | %FileCheck %s

// CHECK-LABEL: emu.func "values"()
// CHECK: emu.constant(-1) : i8
// CHECK: emu.constant(5) : i128
// CHECK: emu.constant(1) : i3
// CHECK: emu.constant(7) : ui16
// The compared pair and the alternatives may differ in type; each is shown.
// CHECK: emu.select %arg2 : i8 Ne %arg0 : i32, %arg1 : i64, %arg1 : i64 : i64
// No width direction is checked.
// CHECK: emu.sext %arg0 : i32 to i8
// CHECK: emu.trunc %arg2 : i8 to i32
// CHECK: emu.zext %arg2 : i8 to i32
// CHECK: "emu.bitcast"(%arg1) : (i64) -> i64
// CHECK: "emu.bitcast"(%arg0) : (i32) -> i64
// CHECK: "emu.icmp"() : () -> ()
emu.func "values"() {type = (i32, i64, i8) -> ()} {
^bb0(%a: i32, %b: i64, %c: i8):
  %0 = emu.constant(-1) : i8
  %1 = emu.constant(5) : i128
  %2 = emu.constant(1) : i3
  %3 = emu.constant(7) : ui16
  %4 = emu.select %c : i8 Ne %a : i32, %b : i64, %b : i64 : i64
  %5 = emu.sext %a : i32 to i8
  %6 = emu.trunc %c : i8 to i32
  %7 = emu.zext %c : i8 to i32
  %8 = "emu.bitcast"(%b) : (i64) -> i64
  %9 = "emu.bitcast"(%a) : (i32) -> i64
  "emu.icmp"() : () -> ()
  "emu.return"() : () -> ()
}

// -----

// The generic forms of the custom ones print in the custom form; the
// condition is a plain 32-bit integer there.
// CHECK-LABEL: emu.func "from_generic"()
// CHECK: emu.constant(4294967295) : i32
// CHECK: emu.select %arg0 : i32 Sge %arg0 : i32, %arg0 : i32, %arg0 : i32 : i32
emu.func "from_generic"() {type = (i32) -> ()} {
^bb0(%a: i32):
  %0 = "emu.constant"() {value = 4294967295 : i64} : () -> i32
  %1 = "emu.select"(%a, %a, %a, %a) {cond = 7 : i32} : (i32, i32, i32, i32) -> i32
  "emu.return"() : () -> ()
}

// -----

// A constant may stand in a module and in a builtin function.
// CHECK: emu.constant(3) : i64
// CHECK: func @f()
// CHECK: emu.constant(0) : i1
%m = emu.constant(3) : i64
func @f() {
  %0 = emu.constant(0) : i1
  "llvm.return"() : () -> ()
}

// -----

func @f() {
  %0 = emu.constant(0) : i32
  // expected-error@+1 {{'emu.select' op expects parent op to be one of 'emu.instr, emu.func'}}
  %1 = emu.select %0 : i32 Eq %0 : i32, %0 : i32, %0 : i32 : i32
  "llvm.return"() : () -> ()
}

// -----

llvm.func @g() {
  // expected-error@+1 {{'emu.constant' op expects parent op to be one of 'module, emu.instr, emu.func, func'}}
  %0 = emu.constant(0) : i32
  llvm.return
}

// -----

// expected-error@+1 {{'emu.constant' op result #0 must be integer, but got 'f32'}}
%0 = emu.constant(5) : f32

// -----

// expected-error@+1 {{'emu.constant' op requires attribute 'value'}}
%0 = "emu.constant"() : () -> i32

// -----

// expected-error@+1 {{'emu.constant' op attribute 'value' failed to satisfy constraint: 64-bit signless integer attribute}}
%0 = "emu.constant"() {value = 1 : i32} : () -> i32

// -----

// The attribute is checked before the result.
// expected-error@+1 {{'emu.constant' op attribute 'value' failed to satisfy constraint: 64-bit signless integer attribute}}
%0 = "emu.constant"() {value = "one"} : () -> f32

// -----

emu.func "select_cond"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.select' op requires attribute 'cond'}}
  %0 = "emu.select"(%a, %a, %a, %a) : (i32, i32, i32, i32) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "select_cond"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.select' op attribute 'cond' failed to satisfy constraint: Condition}}
  %0 = "emu.select"(%a, %a, %a, %a) {cond = 10 : i32} : (i32, i32, i32, i32) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "select_cond"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.select' op attribute 'cond' failed to satisfy constraint: Condition}}
  %0 = "emu.select"(%a, %a, %a, %a) {cond = 3 : i64} : (i32, i32, i32, i32) -> i32
  "emu.return"() : () -> ()
}

// -----

// A missing condition is reported before a bad operand.
emu.func "select_order"() {type = (i128) -> ()} {
^bb0(%a: i128):
  // expected-error@+1 {{'emu.select' op requires attribute 'cond'}}
  %0 = "emu.select"(%a, %a, %a, %a) : (i128, i128, i128, i128) -> i128
  "emu.return"() : () -> ()
}

// -----

emu.func "select_operand"() {type = (i32, i128) -> ()} {
^bb0(%a: i32, %w: i128):
  // expected-error@+1 {{'emu.select' op operand #3 must be 1/8/16/32/64-bit integer, but got 'i128'}}
  %0 = emu.select %a : i32 Eq %a : i32, %a : i32, %w : i128 : i32
  "emu.return"() : () -> ()
}

// -----

emu.func "select_result"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.select' op result #0 must be 1/8/16/32/64-bit integer, but got 'i2'}}
  %0 = emu.select %a : i32 Eq %a : i32, %a : i32, %a : i32 : i2
  "emu.return"() : () -> ()
}

// -----

emu.func "conversion"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.zext' op result #0 must be 1/8/16/32/64-bit integer, but got 'i128'}}
  %0 = emu.zext %a : i32 to i128
  "emu.return"() : () -> ()
}

// -----

emu.func "conversion"() {type = (f64) -> ()} {
^bb0(%a: f64):
  // expected-error@+1 {{'emu.bitcast' op operand #0 must be 1/8/16/32/64-bit integer, but got 'f64'}}
  %0 = "emu.bitcast"(%a) : (f64) -> i64
  "emu.return"() : () -> ()
}

// -----

emu.func "conversion_resolve"() {type = (i64) -> ()} {
^bb0(%a: i64):
  // expected-note@-1 {{prior use here}}
  // expected-error@+1 {{use of value '%a' expects different type than prior uses: 'i32' vs 'i64'}}
  %0 = emu.trunc %a : i32 to i8
  "emu.return"() : () -> ()
}

// -----

emu.func "icmp_operand"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.icmp' op requires zero operands}}
  "emu.icmp"(%a) : (i32) -> ()
  "emu.return"() : () -> ()
}
