// Condition codes and the target program's control flow.
// RUN: %emu-opt %s -split-input-file -verify-diagnostics | %FileCheck %s

// None of these is a terminator: they stand among the other operations.
// CHECK-LABEL: emu.func "target"()
// CHECK: "emu.target_get_icc_c"() : () -> i1
// CHECK: "emu.target_get_icc_n"() : () -> i1
// CHECK: "emu.target_get_icc_v"() : () -> i1
// CHECK: "emu.target_get_icc_z"() : () -> i1
// CHECK: "emu.target_get_icc_nz"() : () -> i8
// CHECK: "emu.target_br"(%arg1) {annul = true} : (i64) -> ()
// CHECK: "emu.target_br"(%arg2) {annul = false} : (i16) -> ()
// CHECK: "emu.target_jump"(%arg0) {annul = false} : (i32) -> ()
// CHECK: "emu.raisetrap"(%arg0) : (i32) -> ()
// CHECK: "emu.target_set_icc_c"() : () -> ()
// CHECK: "emu.target_set_icc_n"() : () -> ()
// CHECK: "emu.target_set_icc_v"() : () -> ()
// CHECK: "emu.target_set_icc_z"() : () -> ()
// CHECK: "emu.target_fallthrough"() : () -> ()
// CHECK: "emu.target_br_on_page"() : () -> ()
// CHECK: "emu.target_br_off_page"() : () -> ()
// CHECK: "emu.target_jmp_on_page"() : () -> ()
// CHECK: "emu.target_jmp_off_page"() {tag = 1 : i64} : () -> ()
emu.func "target"() {type = (i32, i64, i16) -> ()} {
^bb0(%a: i32, %d: i64, %h: i16):
  %0 = "emu.target_get_icc_c"() : () -> i1
  %1 = "emu.target_get_icc_n"() : () -> i1
  %2 = "emu.target_get_icc_v"() : () -> i1
  %3 = "emu.target_get_icc_z"() : () -> i1
  %4 = "emu.target_get_icc_nz"() : () -> i8
  "emu.target_br"(%d) {annul = true} : (i64) -> ()
  "emu.target_br"(%h) {annul = false} : (i16) -> ()
  "emu.target_jump"(%a) {annul = false} : (i32) -> ()
  "emu.raisetrap"(%a) : (i32) -> ()
  "emu.target_set_icc_c"() : () -> ()
  "emu.target_set_icc_n"() : () -> ()
  "emu.target_set_icc_v"() : () -> ()
  "emu.target_set_icc_z"() : () -> ()
  "emu.target_fallthrough"() : () -> ()
  "emu.target_br_on_page"() : () -> ()
  "emu.target_br_off_page"() : () -> ()
  "emu.target_jmp_on_page"() : () -> ()
  "emu.target_jmp_off_page"() {tag = 1 : i64} : () -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "icc"() {type = () -> ()} {
  // expected-error@+1 {{'emu.target_get_icc_z' op result #0 must be 1-bit signless integer, but got 'i8'}}
  %0 = "emu.target_get_icc_z"() : () -> i8
  "emu.return"() : () -> ()
}

// -----

emu.func "icc"() {type = () -> ()} {
  // expected-error@+1 {{'emu.target_get_icc_nz' op result #0 must be 8-bit signless integer, but got 'i1'}}
  %0 = "emu.target_get_icc_nz"() : () -> i1
  "emu.return"() : () -> ()
}

// -----

emu.func "icc"() {type = () -> ()} {
  // expected-error@+1 {{'emu.target_get_icc_c' op result #0 must be 1-bit signless integer, but got 'ui1'}}
  %0 = "emu.target_get_icc_c"() : () -> ui1
  "emu.return"() : () -> ()
}

// -----

emu.func "annul"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.target_br' op requires attribute 'annul'}}
  "emu.target_br"(%a) : (i32) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "annul"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.target_br' op attribute 'annul' failed to satisfy constraint: bool attribute}}
  "emu.target_br"(%a) {annul = 1 : i64} : (i32) -> ()
  "emu.return"() : () -> ()
}

// -----

// The attribute is checked before the operand.
emu.func "annul"() {type = (i128) -> ()} {
^bb0(%w: i128):
  // expected-error@+1 {{'emu.target_jump' op requires attribute 'annul'}}
  "emu.target_jump"(%w) : (i128) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "annul"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.target_jump' op attribute 'annul' failed to satisfy constraint: bool attribute}}
  "emu.target_jump"(%a) {annul = "yes"} : (i32) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "displacement"() {type = (i128) -> ()} {
^bb0(%w: i128):
  // expected-error@+1 {{'emu.target_br' op operand #0 must be 1/8/16/32/64-bit integer, but got 'i128'}}
  "emu.target_br"(%w) {annul = true} : (i128) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "trap"() {type = (i8) -> ()} {
^bb0(%t: i8):
  // expected-error@+1 {{'emu.raisetrap' op operand #0 must be 32-bit signless integer, but got 'i8'}}
  "emu.raisetrap"(%t) : (i8) -> ()
  "emu.return"() : () -> ()
}

// -----

// expected-error@+1 {{'emu.target_get_icc_c' op expects parent op to be one of 'emu.instr, emu.func'}}
%0 = "emu.target_get_icc_c"() : () -> i1

// -----

emu.func "declared_operand"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.target_fallthrough' op requires zero operands}}
  "emu.target_fallthrough"(%a) : (i32) -> ()
  "emu.return"() : () -> ()
}
