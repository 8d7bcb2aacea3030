// The condition of emu.select and emu.brcond: a keyword, the same text
// quoted, and the two parser messages.
// RUN: %emu-opt %s -split-input-file -verify-diagnostics | %FileCheck %s

// CHECK-LABEL: emu.func "keywords"()
// CHECK: emu.select %arg0 : i32 Eq %arg0 : i32, %arg0 : i32, %arg0 : i32 : i32
// CHECK: emu.select %arg0 : i32 Eq %arg0 : i32, %arg0 : i32, %arg0 : i32 : i32
// CHECK: emu.select %arg0 : i32 Ugt %arg0 : i32, %arg0 : i32, %arg0 : i32 : i32
// CHECK: emu.brcond %arg0 : i32 Slt %arg0 : i32, ^bb1, ^bb1
emu.func "keywords"() {type = (i32) -> ()} {
^bb0(%a: i32):
  %0 = emu.select %a : i32 Eq %a : i32, %a : i32, %a : i32 : i32
  %1 = emu.select %a : i32 "Eq" %a : i32, %a : i32, %a : i32 : i32
  %2 = emu.select %a : i32 "Ugt" %a : i32, %a : i32, %a : i32 : i32
  emu.brcond %a : i32 "Slt" %a : i32, ^bb1, ^bb1
^bb1:
  "emu.return"() : () -> ()
}

// -----

// Every keyword reads back as itself.
// CHECK-LABEL: emu.func "all"()
// CHECK: Eq
// CHECK: Ne
// CHECK: Ugt
// CHECK: Uge
// CHECK: Ult
// CHECK: Ule
// CHECK: Sgt
// CHECK: Sge
// CHECK: Slt
// CHECK: Sle
emu.func "all"() {type = (i32) -> ()} {
^bb0(%a: i32):
  %0 = emu.select %a : i32 Eq %a : i32, %a : i32, %a : i32 : i32
  %1 = emu.select %a : i32 Ne %a : i32, %a : i32, %a : i32 : i32
  %2 = emu.select %a : i32 Ugt %a : i32, %a : i32, %a : i32 : i32
  %3 = emu.select %a : i32 Uge %a : i32, %a : i32, %a : i32 : i32
  %4 = emu.select %a : i32 Ult %a : i32, %a : i32, %a : i32 : i32
  %5 = emu.select %a : i32 Ule %a : i32, %a : i32, %a : i32 : i32
  %6 = emu.select %a : i32 Sgt %a : i32, %a : i32, %a : i32 : i32
  %7 = emu.select %a : i32 Sge %a : i32, %a : i32, %a : i32 : i32
  %8 = emu.select %a : i32 Slt %a : i32, %a : i32, %a : i32 : i32
  %9 = emu.select %a : i32 Sle %a : i32, %a : i32, %a : i32 : i32
  "emu.return"() : () -> ()
}

// -----

emu.func "bare_word"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{expected string or keyword containing one of the following enum values for attribute 'cond' [Eq, Ne, Ugt, Uge, Ult, Ule, Sgt, Sge, Slt, Sle]}}
  emu.brcond %a : i32 slt %a : i32, ^bb1, ^bb1
^bb1:
  "emu.return"() : () -> ()
}

// -----

emu.func "quoted_word"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{invalid cond attribute specification: "slt"}}
  emu.brcond %a : i32 "slt" %a : i32, ^bb1, ^bb1
^bb1:
  "emu.return"() : () -> ()
}

// -----

// An empty text sets no condition; verification asks for it.
emu.func "quoted_empty"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.brcond' op requires attribute 'cond'}}
  emu.brcond %a : i32 "" %a : i32, ^bb1, ^bb1
^bb1:
  "emu.return"() : () -> ()
}

// -----

emu.func "select_bare_word"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{expected string or keyword containing one of the following enum values for attribute 'cond' [Eq, Ne, Ugt, Uge, Ult, Ule, Sgt, Sge, Slt, Sle]}}
  %0 = emu.select %a : i32 ugt %a : i32, %a : i32, %a : i32 : i32
  "emu.return"() : () -> ()
}

// -----

emu.func "select_quoted_word"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{invalid cond attribute specification: "ugt"}}
  %0 = emu.select %a : i32 "ugt" %a : i32, %a : i32, %a : i32 : i32
  "emu.return"() : () -> ()
}

// -----

emu.func "select_quoted_empty"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{'emu.select' op requires attribute 'cond'}}
  %0 = emu.select %a : i32 "" %a : i32, %a : i32, %a : i32 : i32
  "emu.return"() : () -> ()
}

// -----

// A number where the condition stands is neither a keyword nor a string.
emu.func "select_number"() {type = (i32) -> ()} {
^bb0(%a: i32):
  // expected-error@+1 {{expected string or keyword containing one of the following enum values for attribute 'cond'}}
  %0 = emu.select %a : i32 4 %a : i32, %a : i32, %a : i32 : i32
  "emu.return"() : () -> ()
}
