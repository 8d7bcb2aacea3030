// Floating-point arithmetic, comparison and conversion on bit patterns.
// RUN: %emu-opt %s -split-input-file -verify-diagnostics | %FileCheck %s

// CHECK-LABEL: emu.func "float"()
// Widths without a floating-point meaning are not rejected.
// CHECK: emu.fadd %arg2, %arg2 : i16
// CHECK: emu.fsmuld %arg0 : i32, %arg1 : i64 : i8
// CHECK: "emu.fcmp"(%arg0, %arg1) : (i32, i64) -> ()
// CHECK: "emu.fcmpe"(%arg1, %arg1) : (i64, i64) -> ()
// A conversion's form writes only the result type; its operand has the
// width of the conversion's source.
// CHECK: emu.fstod %arg0 : i64
// CHECK: emu.fdtos %arg1 : i32
// CHECK: emu.fdtoi32 %arg1 : i32
// CHECK: emu.fi32tod %arg0 : i64
emu.func "float"() {type = (i32, i64, i16) -> ()} {
^bb0(%s: i32, %d: i64, %h: i16):
  %0 = emu.fadd %h, %h : i16
  %1 = emu.fsmuld %s : i32, %d : i64 : i8
  "emu.fcmp"(%s, %d) : (i32, i64) -> ()
  "emu.fcmpe"(%d, %d) : (i64, i64) -> ()
  %2 = emu.fstod %s : i64
  %3 = emu.fdtos %d : i32
  %4 = emu.fdtoi32 %d : i32
  %5 = "emu.fi32tod"(%s) : (i32) -> i64
  "emu.return"() : () -> ()
}

// -----

// CHECK-LABEL: emu.func "names"()
// CHECK-NEXT: "emu.fabs"() : () -> ()
// CHECK-NEXT: "emu.fneg"() : () -> ()
// CHECK-NEXT: "emu.fcopysign"() : () -> ()
// CHECK-NEXT: "emu.fmin"() : () -> ()
// CHECK-NEXT: "emu.fmax"() : () -> ()
// CHECK-NEXT: "emu.fma"() : () -> ()
// CHECK-NEXT: "emu.fmad"() : () -> ()
// CHECK-NEXT: "emu.frem"() : () -> ()
// CHECK-NEXT: "emu.fconstant"() : () -> ()
// CHECK-NEXT: "emu.fpext"() : () -> ()
// CHECK-NEXT: "emu.fptrunc"() : () -> ()
// CHECK-NEXT: "emu.fptosi"() : () -> ()
// CHECK-NEXT: "emu.fptoui"() : () -> ()
// CHECK-NEXT: "emu.sitofp"() : () -> ()
// CHECK-NEXT: "emu.uitofp"() {tag = 1 : i64} : () -> ()
emu.func "names"() {type = () -> ()} {
  "emu.fabs"() : () -> ()
  "emu.fneg"() : () -> ()
  "emu.fcopysign"() : () -> ()
  "emu.fmin"() : () -> ()
  "emu.fmax"() : () -> ()
  "emu.fma"() : () -> ()
  "emu.fmad"() : () -> ()
  "emu.frem"() : () -> ()
  "emu.fconstant"() : () -> ()
  "emu.fpext"() : () -> ()
  "emu.fptrunc"() : () -> ()
  "emu.fptosi"() : () -> ()
  "emu.fptoui"() : () -> ()
  "emu.sitofp"() : () -> ()
  "emu.uitofp"() {tag = 1 : i64} : () -> ()
  "emu.return"() : () -> ()
}

// -----

// emu.fconstant may stand in a module; the other names may not.
// CHECK: "emu.fconstant"() : () -> ()
"emu.fconstant"() : () -> ()

// -----

// expected-error@+1 {{'emu.fabs' op expects parent op to be one of 'emu.instr, emu.func'}}
"emu.fabs"() : () -> ()

// -----

emu.func "fdtos_result"() {type = (i64) -> ()} {
^bb0(%d: i64):
  // expected-error@+1 {{'emu.fdtos' op result #0 must be 32-bit signless integer, but got 'i64'}}
  %0 = emu.fdtos %d : i64
  "emu.return"() : () -> ()
}

// -----

emu.func "fdtos_operand"() {type = (i32) -> ()} {
^bb0(%s: i32):
  // expected-note@-1 {{prior use here}}
  // expected-error@+1 {{use of value '%s' expects different type than prior uses: 'i64' vs 'i32'}}
  %0 = emu.fdtos %s : i32
  "emu.return"() : () -> ()
}

// -----

emu.func "fstod_operand"() {type = (i64) -> ()} {
^bb0(%d: i64):
  // expected-error@+1 {{'emu.fstod' op operand #0 must be 32-bit signless integer, but got 'i64'}}
  %0 = "emu.fstod"(%d) : (i64) -> i64
  "emu.return"() : () -> ()
}

// -----

emu.func "same_type"() {type = (i32, i64) -> ()} {
^bb0(%s: i32, %d: i64):
  // expected-error@+1 {{'emu.fmul' op requires the same type for all operands and results}}
  %0 = "emu.fmul"(%s, %d) : (i32, i64) -> i64
  "emu.return"() : () -> ()
}

// -----

emu.func "fsqrt_type"() {type = (i32) -> ()} {
^bb0(%s: i32):
  // expected-error@+1 {{'emu.fsqrt' op requires the same type for all operands and results}}
  %0 = "emu.fsqrt"(%s) : (i32) -> i64
  "emu.return"() : () -> ()
}

// -----

emu.func "fcmp_type"() {type = (f32) -> ()} {
^bb0(%f: f32):
  // expected-error@+1 {{'emu.fcmp' op operand #0 must be 1/8/16/32/64-bit integer, but got 'f32'}}
  "emu.fcmp"(%f, %f) : (f32, f32) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "fcmp_result"() {type = (i32) -> ()} {
^bb0(%s: i32):
  // expected-error@+1 {{'emu.fcmpe' op requires zero results}}
  %0 = "emu.fcmpe"(%s, %s) : (i32, i32) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "fabs_operand"() {type = (i32) -> ()} {
^bb0(%s: i32):
  // expected-error@+1 {{'emu.fabs' op requires zero operands}}
  "emu.fabs"(%s) : (i32) -> ()
  "emu.return"() : () -> ()
}
