// Custom forms cut short: a parse diagnostic where the missing piece should
// stand, never a crash. The corpus cuts every form at every token; the
// cases below pin the message for one cut of each kind of form.
// RUN: %python %S/truncated_forms.py %emu-opt %S/Inputs/custom-forms.mlir
// RUN: %emu-opt %s -split-input-file -verify-diagnostics

emu.func "f"() {type = (i32, i64) -> ()} {
^bb0(%a: i32, %c: i64):
  // expected-error@+1 {{expected SSA operand}}
  %0 = emu.add %a, : i32
  "emu.return"() : () -> ()
}

// -----

emu.func "f"() {type = (i32, i64) -> ()} {
^bb0(%a: i32, %c: i64):
  // expected-error@+1 {{expected ','}}
  %0 = emu.xor %a %a : i32
  "emu.return"() : () -> ()
}

// -----

emu.func "f"() {type = (i32, i64) -> ()} {
^bb0(%a: i32, %c: i64):
  %0 = emu.smulh %a : i32, %c : i64
  // expected-error@+1 {{expected ':'}}
  "emu.return"() : () -> ()
}

// -----

emu.func "f"() {type = (i32, i64) -> ()} {
^bb0(%a: i32, %c: i64):
  // expected-error@+1 {{expected ')'}}
  %0 = emu.constant(1 : i32
  "emu.return"() : () -> ()
}

// -----

emu.func "f"() {type = (i32, i64) -> ()} {
^bb0(%a: i32, %c: i64):
  %0 = emu.select %a : i32 Ult %a : i32, %a : i32, %a : i32
  // expected-error@+1 {{expected ':'}}
  "emu.return"() : () -> ()
}

// -----

emu.func "f"() {type = (i32, i64) -> ()} {
^bb0(%a: i32, %c: i64):
  // expected-error@+1 {{custom op 'emu.zext' expected 'to'}}
  %0 = emu.zext %a : i32 i64
  "emu.return"() : () -> ()
}

// -----

emu.func "f"() {type = (i32, i64) -> ()} {
^bb0(%a: i32, %c: i64):
  emu.brcond %a : i32 Ult %a : i32, ^bb1
// expected-error@+1 {{expected ','}}
^bb1:
  "emu.return"() : () -> ()
}

// -----

emu.func "f"() {type = (i32, i64) -> ()} {
^bb0(%a: i32, %c: i64):
  // expected-error@+1 {{expected ':'}}
  emu.br ^bb1(%a)
^bb1(%x: i32):
  "emu.return"() : () -> ()
}

// -----

emu.func "f"() {type = (i32, i64) -> ()} {
^bb0(%a: i32, %c: i64):
  // expected-error@+1 {{custom op 'emu.br' 2 operands present, but expected 1}}
  emu.br ^bb1(%a, %a : i32)
^bb1(%x: i32):
  "emu.return"() : () -> ()
}

// -----

emu.func "f"() {type = (i32, i64) -> ()} {
^bb0(%a: i32, %c: i64):
  %0 = emu.fdtoi32 %c :
  // expected-error@+1 {{expected non-function type}}
  "emu.return"() : () -> ()
}

// -----

emu.func "f"() {type = (i32, i64) -> ()} {
^bb0(%a: i32, %c: i64):
  %0 = emu.bitset %a {tag = 1 : i32
  // expected-error@+1 {{expected ',' or '}'}}
  "emu.return"() : () -> ()
}

// -----

// expected-error@+1 {{expected ')'}}
emu.instr "f"( {type = (i32) -> none} {
}

// -----

emu.instr "f"() {type = (i32) -> none}
// expected-error@+1 {{expected '{' to begin a region}}
