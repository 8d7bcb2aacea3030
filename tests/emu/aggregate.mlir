// The names held for aggregates and reductions.
// RUN: %emu-opt %s -split-input-file -verify-diagnostics | %FileCheck %s

// CHECK-LABEL: emu.func "names"()
// CHECK-NEXT: "emu.build"() : () -> ()
// CHECK-NEXT: "emu.build_trunc"() : () -> ()
// CHECK-NEXT: "emu.concat"() : () -> ()
// CHECK-NEXT: "emu.extract"() : () -> ()
// CHECK-NEXT: "emu.insert"() : () -> ()
// CHECK-NEXT: "emu.merge"() : () -> ()
// CHECK-NEXT: "emu.unmerge"() : () -> ()
// CHECK-NEXT: "emu.shuffle"() : () -> ()
// CHECK-NEXT: "emu.reduce_add"() : () -> ()
// CHECK-NEXT: "emu.reduce_and"() : () -> ()
// CHECK-NEXT: "emu.reduce_mul"() : () -> ()
// CHECK-NEXT: "emu.reduce_or"() : () -> ()
// CHECK-NEXT: "emu.reduce_smax"() : () -> ()
// CHECK-NEXT: "emu.reduce_smin"() : () -> ()
// CHECK-NEXT: "emu.reduce_umax"() : () -> ()
// CHECK-NEXT: "emu.reduce_umin"() : () -> ()
// CHECK-NEXT: "emu.reduce_xor"() : () -> ()
// An attribute stays on the operation and is printed.
// CHECK-NEXT: "emu.reduce_add"() {tag = 1 : i64} : () -> ()
emu.func "names"() {type = () -> ()} {
  "emu.build"() : () -> ()
  "emu.build_trunc"() : () -> ()
  "emu.concat"() : () -> ()
  "emu.extract"() : () -> ()
  "emu.insert"() : () -> ()
  "emu.merge"() : () -> ()
  "emu.unmerge"() : () -> ()
  "emu.shuffle"() : () -> ()
  "emu.reduce_add"() : () -> ()
  "emu.reduce_and"() : () -> ()
  "emu.reduce_mul"() : () -> ()
  "emu.reduce_or"() : () -> ()
  "emu.reduce_smax"() : () -> ()
  "emu.reduce_smin"() : () -> ()
  "emu.reduce_umax"() : () -> ()
  "emu.reduce_umin"() : () -> ()
  "emu.reduce_xor"() : () -> ()
  "emu.reduce_add"() {tag = 1 : i64} : () -> ()
  "emu.return"() : () -> ()
}

// -----

// expected-error@+1 {{'emu.reduce_add' op expects parent op to be one of 'emu.instr, emu.func'}}
"emu.reduce_add"() : () -> ()

// -----

emu.func "operand"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.concat' op requires zero operands}}
  "emu.concat"(%a) : (i32) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "result"() {type = () -> ()} {
  // expected-error@+1 {{'emu.extract' op requires zero results}}
  %0 = "emu.extract"() : () -> i32
  "emu.return"() : () -> ()
}

// -----

// None of them ends a block.
emu.func "not_a_terminator"() {type = () -> ()} {
  // expected-error@+1 {{block with no terminator}}
  "emu.shuffle"() : () -> ()
}
