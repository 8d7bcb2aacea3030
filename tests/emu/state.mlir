// Registers, processor state, flags and instruction fields.
// RUN: %emu-opt %s -split-input-file -verify-diagnostics | %FileCheck %s

// CHECK-LABEL: emu.func "state"()
// CHECK: "emu.loadgpr"(%arg0) : (i32) -> i16
// CHECK: "emu.loadgpr"(%arg0) : (i32) -> i64
// CHECK: "emu.storegpr"(%arg0, %arg1) : (i32, i64) -> ()
// CHECK: "emu.loadfpr"(%arg0) : (i32) -> i32
// CHECK: "emu.storefpr"(%arg0, %arg0) : (i32, i32) -> ()
// CHECK: "emu.loadpc"() : () -> i32
// CHECK: "emu.loadspr"(%arg0) : (i32) -> i32
// CHECK: "emu.storespr"(%arg0, %arg0) : (i32, i32) -> ()
// CHECK: "emu.loady"() : () -> i32
// CHECK: "emu.storey"(%arg0) : (i32) -> ()
// CHECK: "emu.cpuload"(%arg1) : (i64) -> i8
// CHECK: "emu.cpustore"(%arg1, %arg0) : (i64, i32) -> ()
// CHECK: "emu.cpuptr"() : () -> i64
// CHECK: "emu.readflags"() : () -> i64
// CHECK: "emu.writeflags"(%arg1) : (i64) -> ()
// CHECK: "emu.instfield"(%arg0) {isSigned = true, mask = [8191], shift = [0]} : (i32) -> i32
// CHECK: "emu.instfield"(%arg0) {isSigned = false, mask = [992, 31], shift = [6, 16]} : (i32) -> i32
// The arrays are not compared with each other.
// CHECK: "emu.instfield"(%arg0) {isSigned = false, mask = [], shift = [14]} : (i32) -> i32
emu.func "state"() {type = (i32, i64) -> ()} {
^bb0(%r: i32, %v: i64):
  %0 = "emu.loadgpr"(%r) : (i32) -> i16
  %1 = "emu.loadgpr"(%r) : (i32) -> i64
  "emu.storegpr"(%r, %v) : (i32, i64) -> ()
  %2 = "emu.loadfpr"(%r) : (i32) -> i32
  "emu.storefpr"(%r, %r) : (i32, i32) -> ()
  %3 = "emu.loadpc"() : () -> i32
  %4 = "emu.loadspr"(%r) : (i32) -> i32
  "emu.storespr"(%r, %r) : (i32, i32) -> ()
  %5 = "emu.loady"() : () -> i32
  "emu.storey"(%r) : (i32) -> ()
  %6 = "emu.cpuload"(%v) : (i64) -> i8
  "emu.cpustore"(%v, %r) : (i64, i32) -> ()
  %7 = "emu.cpuptr"() : () -> i64
  %8 = "emu.readflags"() : () -> i64
  "emu.writeflags"(%v) : (i64) -> ()
  %9 = "emu.instfield"(%r) {shift = [0], mask = [8191], isSigned = true} : (i32) -> i32
  %10 = "emu.instfield"(%r) {shift = [6, 16], mask = [992, 31], isSigned = false} : (i32) -> i32
  %11 = "emu.instfield"(%r) {shift = [14], mask = [], isSigned = false} : (i32) -> i32
  "emu.return"() : () -> ()
}

// -----

// CHECK-LABEL: emu.func "names"()
// CHECK-NEXT: "emu.saveflags"() : () -> ()
// CHECK-NEXT: "emu.restoreflags"() : () -> ()
// CHECK-NEXT: "emu.storepc"() : () -> ()
// CHECK-NEXT: "emu.loadnpc"() : () -> ()
// CHECK-NEXT: "emu.storenpc"() : () -> ()
// CHECK-NEXT: "emu.loadfield"() : () -> ()
// CHECK-NEXT: "emu.storefield"() {tag = 1 : i64} : () -> ()
emu.func "names"() {type = () -> ()} {
  "emu.saveflags"() : () -> ()
  "emu.restoreflags"() : () -> ()
  "emu.storepc"() : () -> ()
  "emu.loadnpc"() : () -> ()
  "emu.storenpc"() : () -> ()
  "emu.loadfield"() : () -> ()
  "emu.storefield"() {tag = 1 : i64} : () -> ()
  "emu.return"() : () -> ()
}

// -----

// The register and Y accesses and the field extraction may stand anywhere.
// CHECK: "emu.loadgpr"
// CHECK: "emu.storegpr"
// CHECK: "emu.loady"
// CHECK: "emu.storey"
// CHECK: "emu.instfield"
%r = emu.constant(1) : i32
%0 = "emu.loadgpr"(%r) : (i32) -> i32
"emu.storegpr"(%r, %r) : (i32, i32) -> ()
%1 = "emu.loady"() : () -> i32
"emu.storey"(%r) : (i32) -> ()
%2 = "emu.instfield"(%r) {shift = [0], mask = [1], isSigned = false} : (i32) -> i32

// -----

%r = emu.constant(1) : i32
// expected-error@+1 {{'emu.loadfpr' op expects parent op to be one of 'emu.instr, emu.func'}}
%0 = "emu.loadfpr"(%r) : (i32) -> i32

// -----

// expected-error@+1 {{'emu.loadpc' op expects parent op to be one of 'emu.instr, emu.func'}}
%0 = "emu.loadpc"() : () -> i32

// -----

%v = emu.constant(1) : i64
// expected-error@+1 {{'emu.cpuload' op expects parent op to be one of 'emu.instr, emu.func'}}
%0 = "emu.cpuload"(%v) : (i64) -> i32

// -----

emu.func "checks"() {type = (i64) -> ()} {
^bb0(%v: i64):
  // expected-error@+1 {{'emu.loadgpr' op operand #0 must be 32-bit signless integer, but got 'i64'}}
  %0 = "emu.loadgpr"(%v) : (i64) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "checks"() {type = (ui32) -> ()} {
^bb0(%u: ui32):
  // expected-error@+1 {{'emu.storespr' op operand #0 must be 32-bit signless integer, but got 'ui32'}}
  "emu.storespr"(%u, %u) : (ui32, ui32) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "checks"() {type = (i32, i128) -> ()} {
^bb0(%r: i32, %w: i128):
  // expected-error@+1 {{'emu.storefpr' op operand #1 must be 1/8/16/32/64-bit integer, but got 'i128'}}
  "emu.storefpr"(%r, %w) : (i32, i128) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "checks"() {type = () -> ()} {
  // expected-error@+1 {{'emu.cpuptr' op result #0 must be 64-bit signless integer, but got 'i32'}}
  %0 = "emu.cpuptr"() : () -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "checks"() {type = () -> ()} {
  // expected-error@+1 {{'emu.readflags' op result #0 must be 64-bit signless integer, but got 'i32'}}
  %0 = "emu.readflags"() : () -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "checks"() {type = (i32) -> ()} {
^bb0(%r: i32):
  // expected-error@+1 {{'emu.writeflags' op operand #0 must be 64-bit signless integer, but got 'i32'}}
  "emu.writeflags"(%r) : (i32) -> ()
  "emu.return"() : () -> ()
}

// -----

emu.func "checks"() {type = () -> ()} {
  // expected-error@+1 {{'emu.loady' op result #0 must be 1/8/16/32/64-bit integer, but got 'i128'}}
  %0 = "emu.loady"() : () -> i128
  "emu.return"() : () -> ()
}

// -----

emu.func "checks"() {type = (f64) -> ()} {
^bb0(%f: f64):
  // expected-error@+1 {{'emu.cpustore' op operand #0 must be 1/8/16/32/64-bit integer, but got 'f64'}}
  "emu.cpustore"(%f, %f) : (f64, f64) -> ()
  "emu.return"() : () -> ()
}

// -----

// The same-type trait runs before the operation's own checks.
emu.func "field"() {type = (i32) -> ()} {
^bb0(%r: i32):
  // expected-error@+1 {{'emu.instfield' op requires the same type for all operands and results}}
  %0 = "emu.instfield"(%r) {shift = [0], mask = [1], isSigned = false} : (i32) -> i64
  "emu.return"() : () -> ()
}

// -----

emu.func "field"() {type = (i64) -> ()} {
^bb0(%v: i64):
  // expected-error@+1 {{'emu.instfield' op operand #0 must be 32-bit signless integer, but got 'i64'}}
  %0 = "emu.instfield"(%v) {shift = [0], mask = [1], isSigned = false} : (i64) -> i64
  "emu.return"() : () -> ()
}

// -----

// With no attributes only the missing shift is reported, before the operand.
emu.func "field"() {type = (i64) -> ()} {
^bb0(%v: i64):
  // expected-error@+1 {{'emu.instfield' op requires attribute 'shift'}}
  %0 = "emu.instfield"(%v) : (i64) -> i64
  "emu.return"() : () -> ()
}

// -----

emu.func "field"() {type = (i32) -> ()} {
^bb0(%r: i32):
  // expected-error@+1 {{'emu.instfield' op attribute 'shift' failed to satisfy constraint: 64-bit integer array attribute}}
  %0 = "emu.instfield"(%r) {shift = [1 : i32]} : (i32) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "field"() {type = (i32) -> ()} {
^bb0(%r: i32):
  // expected-error@+1 {{'emu.instfield' op requires attribute 'mask'}}
  %0 = "emu.instfield"(%r) {shift = [1]} : (i32) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "field"() {type = (i32) -> ()} {
^bb0(%r: i32):
  // expected-error@+1 {{'emu.instfield' op attribute 'mask' failed to satisfy constraint: 64-bit integer array attribute}}
  %0 = "emu.instfield"(%r) {shift = [1], mask = 31 : i64} : (i32) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "field"() {type = (i32) -> ()} {
^bb0(%r: i32):
  // expected-error@+1 {{'emu.instfield' op requires attribute 'isSigned'}}
  %0 = "emu.instfield"(%r) {shift = [1], mask = [31]} : (i32) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "field"() {type = (i32) -> ()} {
^bb0(%r: i32):
  // expected-error@+1 {{'emu.instfield' op attribute 'isSigned' failed to satisfy constraint: bool attribute}}
  %0 = "emu.instfield"(%r) {shift = [1], mask = [31], isSigned = 1 : i64} : (i32) -> i32
  "emu.return"() : () -> ()
}

// -----

emu.func "declared_operand"() {type = (i32) -> ()} {
^bb0(%r: i32):
  // expected-error@+1 {{'emu.loadnpc' op requires zero results}}
  %0 = "emu.loadnpc"() : () -> i32
  "emu.return"() : () -> ()
}
