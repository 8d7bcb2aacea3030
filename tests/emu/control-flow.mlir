// Containers, branches, calls and returns.
// RUN: %emu-opt %s -split-input-file -verify-diagnostics | %FileCheck %s

// CHECK-LABEL: emu.func "calls"() {type = (i32, i64) -> i32}
// CHECK: %[[R:.*]] = "emu.directcall"(%arg0, %arg1) {func = "helper"} : (i32, i64) -> i32
// CHECK: "emu.directcall"() {func = "noresult"} : () -> ()
// CHECK: %{{.*}} = "emu.indirectcall"(%arg1, %arg0) : (i64, i32) -> i64
// CHECK: "emu.indirectcall"(%arg1) : (i64) -> ()
// CHECK: "emu.kill"(%[[R]]) : (i32) -> ()
// CHECK: "emu.return"(%[[R]]) : (i32) -> ()
emu.func "calls"() {type = (i32, i64) -> i32} {
^bb0(%a: i32, %p: i64):
  %r = "emu.directcall"(%a, %p) {func = "helper"} : (i32, i64) -> i32
  "emu.directcall"() {func = "noresult"} : () -> ()
  %q = "emu.indirectcall"(%p, %a) : (i64, i32) -> i64
  "emu.indirectcall"(%p) : (i64) -> ()
  "emu.kill"(%r) : (i32) -> ()
  "emu.return"(%r) : (i32) -> ()
}

// -----

// The conditions read as keywords, as quoted keywords, and print as keywords
// with the segment sizes rebuilt from the operand lists.
// CHECK-LABEL: emu.instr "branches"()
// CHECK: emu.brcond %arg0 : i32 Eq %arg1 : i32, ^bb1, ^bb2(%arg0 : i32)
// CHECK: emu.brcond %arg0 : i32 Ugt %arg1 : i32, ^bb2(%arg1 : i32), ^bb1
// CHECK: "emu.brindirect"() : () -> ()
// CHECK: "emu.brjt"() : () -> ()
emu.instr "branches"() {type = (i32) -> none} {
^bb0(%a: i32, %b: i32):
  emu.brcond %a : i32 Eq %b : i32, ^bb1, ^bb2(%a : i32)
^bb1:
  emu.brcond %a : i32 "Ugt" %b : i32, ^bb2(%b : i32), ^bb1
^bb2(%x: i32):
  emu.br ^bb3
^bb3:
  "emu.brindirect"() : () -> ()
^bb4:
  "emu.brjt"() : () -> ()
}

// -----

// The generic form of a conditional branch prints as its own form.
// CHECK-LABEL: emu.instr "generic_brcond"()
// CHECK: emu.brcond %arg0 : i32 Sle %arg1 : i32, ^bb1(%arg1 : i32), ^bb1(%arg0 : i32)
emu.instr "generic_brcond"() {type = (i32) -> none} {
^bb0(%a: i32, %b: i32):
  "emu.brcond"(%a, %b, %b, %a)[^bb1, ^bb1] {cond = 9 : i32, operand_segment_sizes = dense<[1, 1, 1, 1]> : vector<4xi32>} : (i32, i32, i32, i32) -> ()
^bb1(%x: i32):
  "emu.return"() : () -> ()
}

// -----

// Declared-only operations of this family.
// CHECK-LABEL: emu.instr "declared"()
// CHECK: "emu.jump_table"() : () -> ()
// CHECK: "emu.blockaddr"() : () -> ()
// CHECK: "emu.intrinsic"() : () -> ()
emu.instr "declared"() {type = (i32) -> none} {
^bb0(%a: i32, %b: i32):
  "emu.jump_table"() : () -> ()
  "emu.blockaddr"() : () -> ()
  "emu.intrinsic"() : () -> ()
  "emu.return"() : () -> ()
}
// CHECK: "emu.blockaddr"() : () -> ()
"emu.blockaddr"() : () -> ()

// -----

// A subroutine with no body and one whose arguments match its type.
// CHECK: emu.func "declared"() {type = (i32) -> i32}
// CHECK: emu.func "body"() {type = (i64) -> ()}
emu.func "declared"() {type = (i32) -> i32} {
}
emu.func "body"() {type = (i64) -> ()} {
^bb0(%x: i64):
  "emu.return"() : () -> ()
}

// -----

// expected-error@+1 {{'emu.func' op entry block must have 1 arguments to match function signature}}
emu.func "mismatch"() {type = (i64) -> ()} {
^bb0(%x: i64, %y: i64):
  "emu.return"() : () -> ()
}

// -----

// expected-error@+1 {{'emu.func' op requires a type attribute 'type'}}
emu.func "untyped"() {} {
}

// -----

// A type that is not a function type counts as no arguments and no results.
// CHECK: emu.func "not_a_function"() {type = i32}
emu.func "not_a_function"() {type = i32} {
}

// -----

// expected-error@+1 {{'emu.func' op entry block must have 0 arguments to match function signature}}
emu.func "not_a_function"() {type = i32} {
^bb0(%x: i64):
  "emu.return"() : () -> ()
}

// -----

// expected-error@+1 {{'emu.instr' op entry block must have 2 arguments to match function signature}}
emu.instr "one"() {type = (i32) -> none} {
^bb0(%a: i32):
  "emu.return"() : () -> ()
}

// -----

// expected-error@+1 {{'emu.instr' op entry block must have 2 arguments to match function signature}}
emu.instr "three"() {type = (i32) -> none} {
^bb0(%a: i32, %b: i32, %c: i32):
  "emu.return"() : () -> ()
}

// -----

// An instruction without a type attribute fails whatever its region holds.
// expected-error@+1 {{'emu.instr' op requires a type attribute 'type'}}
emu.instr "untyped"() {} {
}

// -----

// The trait checks run before the operation's own: the symbol interface
// reports a missing name and the function-like trait an ill-typed type.
// expected-error@+1 {{'emu.instr' op requires string attribute 'sym_name'}}
"emu.instr"() ({
}) {type = (i32) -> none} : () -> ()

// -----

// expected-error@+1 {{'emu.func' op requires a type attribute 'type'}}
"emu.func"() ({
}) {sym_name = "f", type = 3 : i64} : () -> ()

// -----

// expected-error@+1 {{invalid kind of attribute specified}}
emu.instr true() {type = (i32) -> none} {
}

// -----

// expected-error@+1 {{invalid kind of attribute specified}}
emu.func [1]() {type = () -> ()} {
}

// -----

// expected-note@+1 {{see existing symbol definition here}}
emu.instr "same"() {type = (i32) -> none} {
}
// expected-error@+1 {{redefinition of symbol named 'same'}}
emu.func "same"() {type = () -> ()} {
}

// -----

emu.func "twice"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.return' op operand group starting at #0 requires 0 or 1 element, but found 2}}
  "emu.return"(%a, %a) : (i32, i32) -> ()
}

// -----

emu.func "wide_return"() {type = (i128) -> ()} {
^bb0(%a: i128):
  // expected-error@+1 {{'emu.return' op operand #0 must be 1/8/16/32/64-bit integer, but got 'i128'}}
  "emu.return"(%a) : (i128) -> ()
}

// -----

emu.func "two_results"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.directcall' op result group starting at #0 requires 0 or 1 element, but found 2}}
  %r:2 = "emu.directcall"(%a) {func = "f"} : (i32) -> (i32, i32)
  "emu.return"() : () -> ()
}

// -----

emu.func "two_results"() {type = (i64) -> ()} {
^bb0(%p: i64):
  // expected-error@+1 {{'emu.indirectcall' op result group starting at #0 requires 0 or 1 element, but found 2}}
  %r:2 = "emu.indirectcall"(%p) : (i64) -> (i32, i32)
  "emu.return"() : () -> ()
}

// -----

emu.func "unnamed_call"() {type = () -> ()} {
  // expected-error@+1 {{'emu.directcall' op requires attribute 'func'}}
  "emu.directcall"() : () -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "bad_callee"() {type = () -> ()} {
  // expected-error@+1 {{'emu.directcall' op attribute 'func' failed to satisfy constraint: string attribute}}
  "emu.directcall"() {func = 1 : i64} : () -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "bad_argument"() {type = (i32, f32) -> ()} {
^bb0(%a: i32, %f: f32):
  // expected-error@+1 {{'emu.indirectcall' op operand #1 must be 1/8/16/32/64-bit integer, but got 'f32'}}
  "emu.indirectcall"(%a, %f) : (i32, f32) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "no_callee"() {type = () -> ()} {
  // expected-error@+1 {{'emu.indirectcall' op expected 1 or more operands}}
  "emu.indirectcall"() : () -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "bad_kill"() {type = (i128) -> ()} {
^bb0(%a: i128):
  // expected-error@+1 {{'emu.kill' op operand #0 must be 1/8/16/32/64-bit integer, but got 'i128'}}
  "emu.kill"(%a) : (i128) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "bad_br"() {type = (i32, i7) -> ()} {
^bb0(%a: i32, %b: i7):
  // expected-error@+1 {{'emu.br' op operand #1 must be 1/8/16/32/64-bit integer, but got 'i7'}}
  "emu.br"(%a, %b)[^bb1] : (i32, i7) -> ()
^bb1(%x: i32, %y: i7):
  "emu.return"() : () -> ()
}

// -----

emu.instr "segments"() {type = (i32) -> none} {
^bb0(%a: i32, %b: i32):
  // expected-error@+1 {{'operand_segment_sizes' attribute for specifying operand segments must have 4 elements, but got 3}}
  "emu.brcond"(%a, %b)[^bb1, ^bb1] {cond = 0 : i32, operand_segment_sizes = dense<[1, 1, 0]> : vector<3xi32>} : (i32, i32) -> ()
^bb1:
  "emu.return"() : () -> ()
}

// -----

emu.instr "no_cond"() {type = (i32) -> none} {
^bb0(%a: i32, %b: i32):
  // expected-error@+1 {{'emu.brcond' op requires attribute 'cond'}}
  "emu.brcond"(%a, %b)[^bb1, ^bb1] {operand_segment_sizes = dense<[1, 1, 0, 0]> : vector<4xi32>} : (i32, i32) -> ()
^bb1:
  "emu.return"() : () -> ()
}

// -----

emu.instr "bad_cond"() {type = (i32) -> none} {
^bb0(%a: i32, %b: i32):
  // expected-error@+1 {{'emu.brcond' op attribute 'cond' failed to satisfy constraint: Condition}}
  "emu.brcond"(%a, %b)[^bb1, ^bb1] {cond = 10 : i32, operand_segment_sizes = dense<[1, 1, 0, 0]> : vector<4xi32>} : (i32, i32) -> ()
^bb1:
  "emu.return"() : () -> ()
}

// -----

emu.instr "cond_of_i64"() {type = (i32) -> none} {
^bb0(%a: i32, %b: i32):
  // expected-error@+1 {{'emu.brcond' op attribute 'cond' failed to satisfy constraint: Condition}}
  "emu.brcond"(%a, %b)[^bb1, ^bb1] {cond = 3 : i64, operand_segment_sizes = dense<[1, 1, 0, 0]> : vector<4xi32>} : (i32, i32) -> ()
^bb1:
  "emu.return"() : () -> ()
}

// -----

emu.instr "wide_false_operand"() {type = (i32) -> none} {
^bb0(%a: i32, %b: i32):
  %w = emu.constant(0) : i128
  // expected-error@+1 {{'emu.brcond' op operand #3 must be 1/8/16/32/64-bit integer, but got 'i128'}}
  "emu.brcond"(%a, %b, %a, %w)[^bb1, ^bb2] {cond = 0 : i32, operand_segment_sizes = dense<[1, 1, 1, 1]> : vector<4xi32>} : (i32, i32, i32, i128) -> ()
^bb1(%x: i32):
  "emu.return"() : () -> ()
^bb2(%y: i128):
  "emu.return"() : () -> ()
}

// -----

// A block must end in one of the dialect's terminators.
emu.instr "unterminated"() {type = (i32) -> none} {
^bb0(%a: i32, %b: i32):
  // expected-error@+1 {{block with no terminator}}
  %0 = emu.add %a, %b : i32
}

// -----

emu.instr "early_terminator"() {type = (i32) -> none} {
^bb0(%a: i32, %b: i32):
  // expected-error@+1 {{'emu.brjt' op must be the last operation in the parent block}}
  "emu.brjt"() : () -> ()
  "emu.return"() : () -> ()
}

// -----

// The containers stand only in a module.
emu.func "outer"() {type = () -> ()} {
  // expected-error@+1 {{'emu.instr' op expects parent op 'module'}}
  emu.instr "inner"() {type = (i32) -> none} {
  }
  "emu.return"() : () -> ()
}

// -----

"emu.blockaddr"() : () -> ()
// expected-error@+1 {{'emu.jump_table' op expects parent op to be one of 'emu.instr, emu.func'}}
"emu.jump_table"() : () -> ()
