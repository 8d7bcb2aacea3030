// What every operation shares: the six type-constraint words, the attribute
// checks before the operand checks, and no unregistered operations.
// RUN: %emu-opt %s -split-input-file -verify-diagnostics

emu.func "int"() {type = (i128) -> ()} {
^bb0(%w: i128):
  // expected-error@+1 {{'emu.add' op operand #0 must be 1/8/16/32/64-bit integer, but got 'i128'}}
  %0 = emu.add %w, %w : i128
  "emu.return"() : () -> ()
}

// -----

emu.func "i64"() {type = (si64) -> ()} {
^bb0(%s: si64):
  // expected-error@+1 {{'emu.writeflags' op operand #0 must be 64-bit signless integer, but got 'si64'}}
  "emu.writeflags"(%s) : (si64) -> ()
  "emu.return"() : () -> ()
}

// -----

// An unsigned 32-bit integer passes int but not i32.
emu.func "i32"() {type = (ui32) -> ()} {
^bb0(%u: ui32):
  %0 = emu.add %u, %u : ui32
  // expected-error@+1 {{'emu.loadgpr' op operand #0 must be 32-bit signless integer, but got 'ui32'}}
  %1 = "emu.loadgpr"(%u) : (ui32) -> ui32
  "emu.return"() : () -> ()
}

// -----

emu.func "i8"() {type = () -> ()} {
  // expected-error@+1 {{'emu.target_get_icc_nz' op result #0 must be 8-bit signless integer, but got 'ui8'}}
  %0 = "emu.target_get_icc_nz"() : () -> ui8
  "emu.return"() : () -> ()
}

// -----

emu.func "i1"() {type = () -> ()} {
  // expected-error@+1 {{'emu.target_get_icc_v' op result #0 must be 1-bit signless integer, but got 'i32'}}
  %0 = "emu.target_get_icc_v"() : () -> i32
  "emu.return"() : () -> ()
}

// -----

// expected-error@+1 {{'emu.constant' op result #0 must be integer, but got 'index'}}
%0 = emu.constant(1) : index

// -----

// A wrong attribute is reported before a wrong operand.
emu.func "order"() {type = (i128) -> ()} {
^bb0(%w: i128):
  // expected-error@+1 {{'emu.target_br' op attribute 'annul' failed to satisfy constraint: bool attribute}}
  "emu.target_br"(%w) {annul = 0 : i32} : (i128) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "unknown"() {type = () -> ()} {
  // expected-error@+1 {{unregistered operation 'emu.frobnicate' found in dialect ('emu') that does not allow unknown operations}}
  "emu.frobnicate"() : () -> ()
  "emu.return"() : () -> ()
}

// -----

// A declared-only operation is written only in the generic form.
emu.func "generic_only"() {type = () -> ()} {
  // expected-error@+1 {{custom op 'emu.ctlz' has no custom assembly form}}
  emu.ctlz
  "emu.return"() : () -> ()
}
