// Division, wide products and the overflow, carry and saturation names.
// RUN: %emu-opt %s -split-input-file -verify-diagnostics | %FileCheck %s

// CHECK-LABEL: emu.func "division"()
// CHECK: "emu.sdiv"(%arg0, %arg0) : (i32, i32) -> i32
// CHECK: "emu.udiv"(%arg1, %arg1) : (i64, i64) -> i64
// CHECK: "emu.srem"(%arg0, %arg0) : (i32, i32) -> i32
// CHECK: "emu.urem"(%arg0, %arg0) : (i32, i32) -> i32
// The wide forms give every value a width of its own.
// CHECK: "emu.sdivh"(%arg1, %arg0) : (i64, i32) -> i32
// CHECK: "emu.udivh"(%arg1, %arg0) : (i64, i32) -> i32
// CHECK: "emu.sdivh"(%arg2, %arg3) : (i1, ui16) -> si8
// CHECK: emu.smulh %arg1 : i64, %arg0 : i32 : i32
// CHECK: emu.umulh %arg0 : i32, %arg0 : i32 : i64
// CHECK: emu.umulh %arg0 : i32, %arg0 : i32 {tag = 1 : i64} : i64
emu.func "division"() {type = (i32, i64, i1, ui16) -> ()} {
^bb0(%a: i32, %b: i64, %c: i1, %u: ui16):
  %0 = "emu.sdiv"(%a, %a) : (i32, i32) -> i32
  %1 = "emu.udiv"(%b, %b) : (i64, i64) -> i64
  %2 = "emu.srem"(%a, %a) : (i32, i32) -> i32
  %3 = "emu.urem"(%a, %a) : (i32, i32) -> i32
  %4 = "emu.sdivh"(%b, %a) : (i64, i32) -> i32
  %5 = "emu.udivh"(%b, %a) : (i64, i32) -> i32
  %6 = "emu.sdivh"(%c, %u) : (i1, ui16) -> si8
  %7 = emu.smulh %b : i64, %a : i32 : i32
  %8 = "emu.umulh"(%a, %a) : (i32, i32) -> i64
  %9 = emu.umulh %a : i32, %a : i32 {tag = 1 : i64} : i64
  "emu.return"() : () -> ()
}

// -----

// CHECK-LABEL: emu.func "names"()
// CHECK-NEXT: "emu.sdivrem"() : () -> ()
// CHECK-NEXT: "emu.udivrem"() : () -> ()
// CHECK-NEXT: "emu.smulo"() : () -> ()
// CHECK-NEXT: "emu.umulo"() : () -> ()
// CHECK-NEXT: "emu.saddo"() : () -> ()
// CHECK-NEXT: "emu.uaddo"() : () -> ()
// CHECK-NEXT: "emu.ssubo"() : () -> ()
// CHECK-NEXT: "emu.usubo"() : () -> ()
// CHECK-NEXT: "emu.sadde"() : () -> ()
// CHECK-NEXT: "emu.uadde"() : () -> ()
// CHECK-NEXT: "emu.ssube"() : () -> ()
// CHECK-NEXT: "emu.usube"() : () -> ()
// CHECK-NEXT: "emu.saddsat"() : () -> ()
// CHECK-NEXT: "emu.uaddsat"() : () -> ()
// CHECK-NEXT: "emu.ssubsat"() : () -> ()
// CHECK-NEXT: "emu.usubsat"() {tag = 1 : i64} : () -> ()
emu.func "names"() {type = () -> ()} {
  "emu.sdivrem"() : () -> ()
  "emu.udivrem"() : () -> ()
  "emu.smulo"() : () -> ()
  "emu.umulo"() : () -> ()
  "emu.saddo"() : () -> ()
  "emu.uaddo"() : () -> ()
  "emu.ssubo"() : () -> ()
  "emu.usubo"() : () -> ()
  "emu.sadde"() : () -> ()
  "emu.uadde"() : () -> ()
  "emu.ssube"() : () -> ()
  "emu.usube"() : () -> ()
  "emu.saddsat"() : () -> ()
  "emu.uaddsat"() : () -> ()
  "emu.ssubsat"() : () -> ()
  "emu.usubsat"() {tag = 1 : i64} : () -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "same_type"() {type = (i64, i32) -> ()} {
^bb0(%b: i64, %a: i32):
  // expected-error@+1 {{'emu.sdiv' op requires the same type for all operands and results}}
  %0 = "emu.sdiv"(%b, %a) : (i64, i32) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "wide_lhs"() {type = (i128, i32) -> ()} {
^bb0(%w: i128, %a: i32):
  // expected-error@+1 {{'emu.sdivh' op operand #0 must be 1/8/16/32/64-bit integer, but got 'i128'}}
  %0 = "emu.sdivh"(%w, %a) : (i128, i32) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "wide_rhs"() {type = (i128, i32) -> ()} {
^bb0(%w: i128, %a: i32):
  // expected-error@+1 {{'emu.udivh' op operand #1 must be 1/8/16/32/64-bit integer, but got 'i128'}}
  %0 = "emu.udivh"(%a, %w) : (i32, i128) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "float_result"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.sdivh' op result #0 must be 1/8/16/32/64-bit integer, but got 'f32'}}
  %0 = "emu.sdivh"(%a, %a) : (i32, i32) -> f32
  "emu.return"() : () -> ()
}

// -----

emu.func "resolve"() {type = (i64) -> ()} {
^bb0(%b: i64):
  // expected-note@-1 {{prior use here}}
  // expected-error@+1 {{use of value '%b' expects different type than prior uses: 'i32' vs 'i64'}}
  %0 = emu.smulh %b : i32, %b : i64 : i64
  "emu.return"() : () -> ()
}

// -----

emu.func "declared_operand"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.saddo' op requires zero operands}}
  "emu.saddo"(%a) : (i32) -> ()
  "emu.return"() : () -> ()
}

// -----

%0 = emu.constant(1) : i32
// expected-error@+1 {{'emu.udiv' op expects parent op to be one of 'emu.instr, emu.func'}}
%1 = "emu.udiv"(%0, %0) : (i32, i32) -> i32
