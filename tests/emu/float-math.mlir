// Floating-point status commit and the math names.
// RUN: %emu-opt %s -split-input-file -verify-diagnostics | %FileCheck %s

// CHECK-LABEL: emu.func "names"()
// CHECK-NEXT: "emu.fsync"() : () -> ()
// CHECK-NEXT: "emu.fsynce"() : () -> ()
// CHECK-NEXT: "emu.fsin"() : () -> ()
// CHECK-NEXT: "emu.fcos"() : () -> ()
// CHECK-NEXT: "emu.fexp"() : () -> ()
// CHECK-NEXT: "emu.fexp2"() : () -> ()
// CHECK-NEXT: "emu.flog"() : () -> ()
// CHECK-NEXT: "emu.flog2"() : () -> ()
// CHECK-NEXT: "emu.flog10"() : () -> ()
// CHECK-NEXT: "emu.fpow"() : () -> ()
// CHECK-NEXT: "emu.fceil"() : () -> ()
// CHECK-NEXT: "emu.ffloor"() : () -> ()
// CHECK-NEXT: "emu.frint"() : () -> ()
// CHECK-NEXT: "emu.fnearbyint"() : () -> ()
// CHECK-NEXT: "emu.reduce_fadd"() : () -> ()
// CHECK-NEXT: "emu.reduce_fmul"() {tag = 1 : i64} : () -> ()
emu.func "names"() {type = () -> ()} {
  "emu.fsync"() : () -> ()
  "emu.fsynce"() : () -> ()
  "emu.fsin"() : () -> ()
  "emu.fcos"() : () -> ()
  "emu.fexp"() : () -> ()
  "emu.fexp2"() : () -> ()
  "emu.flog"() : () -> ()
  "emu.flog2"() : () -> ()
  "emu.flog10"() : () -> ()
  "emu.fpow"() : () -> ()
  "emu.fceil"() : () -> ()
  "emu.ffloor"() : () -> ()
  "emu.frint"() : () -> ()
  "emu.fnearbyint"() : () -> ()
  "emu.reduce_fadd"() : () -> ()
  "emu.reduce_fmul"() {tag = 1 : i64} : () -> ()
  "emu.return"() : () -> ()
}

// -----

// The power of ten has no name of its own; the dialect admits no
// unregistered operations.
emu.func "fexp10"() {type = () -> ()} {
  // expected-error@+1 {{unregistered operation 'emu.fexp10' found in dialect ('emu') that does not allow unknown operations}}
  "emu.fexp10"() : () -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "fexp10"() {type = () -> ()} {
  // expected-error@+1 {{custom op 'emu.fexp10' is unknown}}
  emu.fexp10
  "emu.return"() : () -> ()
}

// -----

// expected-error@+1 {{'emu.reduce_fadd' op expects parent op to be one of 'emu.instr, emu.func'}}
"emu.reduce_fadd"() : () -> ()

// -----

emu.func "sync_result"() {type = () -> ()} {
  // expected-error@+1 {{'emu.fsynce' op requires zero results}}
  %0 = "emu.fsynce"() : () -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "sync_operand"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.fsync' op requires zero operands}}
  "emu.fsync"(%a) : (i32) -> ()
  "emu.return"() : () -> ()
}
