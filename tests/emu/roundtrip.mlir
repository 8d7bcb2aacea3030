// Every operation with a form of its own prints back exactly as it is
// written, bare and with an extra attribute; printing what was printed
// gives the same text again.
// RUN: %emu-opt %s | %FileCheck --strict-whitespace %s
// RUN: %emu-opt %s | %emu-opt | %FileCheck --strict-whitespace %s

// CHECK-LABEL: emu.func "forms"() {type = (i32, i32, i64, i64) -> ()}  {
// CHECK-NEXT: {{^}}  ^bb0(%arg0: i32, %arg1: i32, %arg2: i64, %arg3: i64):
emu.func "forms"() {type = (i32, i32, i64, i64) -> ()} {
^bb0(%a: i32, %b: i32, %c: i64, %d: i64):
  %r_add = emu.add %a, %b : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.add %arg0, %arg1 : i32{{$}}
  %t_add = emu.add %a, %b {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.add %arg0, %arg1 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_sub = emu.sub %a, %b : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.sub %arg0, %arg1 : i32{{$}}
  %t_sub = emu.sub %a, %b {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.sub %arg0, %arg1 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_addc = emu.addc %a, %b : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.addc %arg0, %arg1 : i32{{$}}
  %t_addc = emu.addc %a, %b {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.addc %arg0, %arg1 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_subc = emu.subc %a, %b : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.subc %arg0, %arg1 : i32{{$}}
  %t_subc = emu.subc %a, %b {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.subc %arg0, %arg1 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_mul = emu.mul %a, %b : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.mul %arg0, %arg1 : i32{{$}}
  %t_mul = emu.mul %a, %b {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.mul %arg0, %arg1 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_and = emu.and %a, %b : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.and %arg0, %arg1 : i32{{$}}
  %t_and = emu.and %a, %b {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.and %arg0, %arg1 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_or = emu.or %a, %b : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.or %arg0, %arg1 : i32{{$}}
  %t_or = emu.or %a, %b {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.or %arg0, %arg1 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_xor = emu.xor %a, %b : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.xor %arg0, %arg1 : i32{{$}}
  %t_xor = emu.xor %a, %b {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.xor %arg0, %arg1 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_fadd = emu.fadd %a, %b : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fadd %arg0, %arg1 : i32{{$}}
  %t_fadd = emu.fadd %a, %b {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fadd %arg0, %arg1 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_fsub = emu.fsub %a, %b : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fsub %arg0, %arg1 : i32{{$}}
  %t_fsub = emu.fsub %a, %b {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fsub %arg0, %arg1 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_fmul = emu.fmul %a, %b : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fmul %arg0, %arg1 : i32{{$}}
  %t_fmul = emu.fmul %a, %b {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fmul %arg0, %arg1 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_fdiv = emu.fdiv %a, %b : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fdiv %arg0, %arg1 : i32{{$}}
  %t_fdiv = emu.fdiv %a, %b {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fdiv %arg0, %arg1 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_smulh = emu.smulh %a : i32, %c : i64 : i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.smulh %arg0 : i32, %arg2 : i64 : i64{{$}}
  %t_smulh = emu.smulh %a : i32, %c : i64 {tag = 1 : i64} : i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.smulh %arg0 : i32, %arg2 : i64 {{[{]}}tag = 1 : i64{{[}]}} : i64{{$}}
  %r_umulh = emu.umulh %a : i32, %c : i64 : i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.umulh %arg0 : i32, %arg2 : i64 : i64{{$}}
  %t_umulh = emu.umulh %a : i32, %c : i64 {tag = 1 : i64} : i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.umulh %arg0 : i32, %arg2 : i64 {{[{]}}tag = 1 : i64{{[}]}} : i64{{$}}
  %r_fsmuld = emu.fsmuld %a : i32, %c : i64 : i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fsmuld %arg0 : i32, %arg2 : i64 : i64{{$}}
  %t_fsmuld = emu.fsmuld %a : i32, %c : i64 {tag = 1 : i64} : i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fsmuld %arg0 : i32, %arg2 : i64 {{[{]}}tag = 1 : i64{{[}]}} : i64{{$}}
  %r_bitset = emu.bitset %c : i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.bitset %arg2 : i64{{$}}
  %t_bitset = emu.bitset %c {tag = 1 : i64} : i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.bitset %arg2 {{[{]}}tag = 1 : i64{{[}]}} : i64{{$}}
  %r_fsqrt = emu.fsqrt %c : i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fsqrt %arg2 : i64{{$}}
  %t_fsqrt = emu.fsqrt %c {tag = 1 : i64} : i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fsqrt %arg2 {{[{]}}tag = 1 : i64{{[}]}} : i64{{$}}
  %r_fstod = emu.fstod %a : i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fstod %arg0 : i64{{$}}
  %t_fstod = emu.fstod %a {tag = 1 : i64} : i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fstod %arg0 {{[{]}}tag = 1 : i64{{[}]}} : i64{{$}}
  %r_fdtos = emu.fdtos %c : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fdtos %arg2 : i32{{$}}
  %t_fdtos = emu.fdtos %c {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fdtos %arg2 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_fstoi32 = emu.fstoi32 %a : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fstoi32 %arg0 : i32{{$}}
  %t_fstoi32 = emu.fstoi32 %a {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fstoi32 %arg0 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_fdtoi32 = emu.fdtoi32 %c : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fdtoi32 %arg2 : i32{{$}}
  %t_fdtoi32 = emu.fdtoi32 %c {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fdtoi32 %arg2 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_fi32tos = emu.fi32tos %a : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fi32tos %arg0 : i32{{$}}
  %t_fi32tos = emu.fi32tos %a {tag = 1 : i64} : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fi32tos %arg0 {{[{]}}tag = 1 : i64{{[}]}} : i32{{$}}
  %r_fi32tod = emu.fi32tod %a : i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fi32tod %arg0 : i64{{$}}
  %t_fi32tod = emu.fi32tod %a {tag = 1 : i64} : i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.fi32tod %arg0 {{[{]}}tag = 1 : i64{{[}]}} : i64{{$}}
  %r_sext = emu.sext %a : i32 to i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.sext %arg0 : i32 to i64{{$}}
  %t_sext = emu.sext %a {tag = 1 : i64} : i32 to i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.sext %arg0 {{[{]}}tag = 1 : i64{{[}]}} : i32 to i64{{$}}
  %r_zext = emu.zext %a : i32 to i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.zext %arg0 : i32 to i64{{$}}
  %t_zext = emu.zext %a {tag = 1 : i64} : i32 to i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.zext %arg0 {{[{]}}tag = 1 : i64{{[}]}} : i32 to i64{{$}}
  %r_trunc = emu.trunc %a : i32 to i8
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.trunc %arg0 : i32 to i8{{$}}
  %t_trunc = emu.trunc %a {tag = 1 : i64} : i32 to i8
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.trunc %arg0 {{[{]}}tag = 1 : i64{{[}]}} : i32 to i8{{$}}
  %k = emu.constant(42) : i32
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.constant(42) : i32{{$}}
  %kt = emu.constant(-1) {tag = 1 : i64} : i8
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.constant(-1) {{[{]}}tag = 1 : i64{{[}]}} : i8{{$}}
  %s = emu.select %a : i32 Ult %b : i32, %c : i64, %d : i64 : i64
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.select %arg0 : i32 Ult %arg1 : i32, %arg2 : i64, %arg3 : i64 : i64{{$}}
  %st = emu.select %a : i32 Sle %b : i32, %c : i64, %d : i64 : i64 {tag = 1 : i64}
// CHECK-NEXT: {{^}}    %{{[0-9]+}} = emu.select %arg0 : i32 Sle %arg1 : i32, %arg2 : i64, %arg3 : i64 : i64 {{[{]}}tag = 1 : i64{{[}]}}{{$}}
  emu.brcond %a : i32 Slt %b : i32, ^bb1, ^bb2(%a, %c : i32, i64)
// CHECK-NEXT: {{^}}    emu.brcond %arg0 : i32 Slt %arg1 : i32, ^bb1, ^bb2(%arg0, %arg2 : i32, i64){{$}}
^bb1:
// CHECK-NEXT: {{^}}  ^bb1:
  emu.brcond %a : i32 Eq %b : i32, ^bb2(%b, %d : i32, i64), ^bb3 {tag = 1 : i64}
// CHECK-NEXT: {{^}}    emu.brcond %arg0 : i32 Eq %arg1 : i32, ^bb2(%arg1, %arg3 : i32, i64), ^bb3 {{[{]}}tag = 1 : i64{{[}]}}{{$}}
^bb2(%x: i32, %y: i64):
// CHECK-NEXT: {{^}}  ^bb2(%{{[0-9]+}}: i32, %{{[0-9]+}}: i64):
  emu.br ^bb3
// CHECK-NEXT: {{^}}    emu.br ^bb3{{$}}
^bb3:
// CHECK-NEXT: {{^}}  ^bb3:
  emu.br ^bb4(%a : i32) {tag = 1 : i64}
// CHECK-NEXT: {{^}}    emu.br ^bb4(%arg0 : i32) {{[{]}}tag = 1 : i64{{[}]}}{{$}}
^bb4(%z: i32):
// CHECK-NEXT: {{^}}  ^bb4(%{{[0-9]+}}: i32):
  "emu.return"() : () -> ()
// CHECK-NEXT: {{^}}    "emu.return"() : () -> (){{$}}
}
// CHECK-NEXT: {{^}}  }{{$}}

// An instruction made by its builder carries (i32) -> none; its entry block
// has the two arguments of the function it was lowered from.
emu.instr "add"() {type = (i32) -> none} {
^bb0(%a: i32, %b: i32):
  "emu.return"() : () -> ()
}
// CHECK-NEXT: {{^}}  emu.instr "add"() {type = (i32) -> none}  {{[{]}}{{$}}
// CHECK-NEXT: {{^}}  ^bb0(%arg0: i32, %arg1: i32):
// CHECK-NEXT: {{^}}    "emu.return"() : () -> (){{$}}
// CHECK-NEXT: {{^}}  }{{$}}

// Further attributes of a container stand in its dictionary.
emu.func "tagged"() {tag = 1 : i64, type = () -> ()} {
  "emu.return"() : () -> ()
}
// CHECK-NEXT: {{^}}  emu.func "tagged"() {tag = 1 : i64, type = () -> ()}  {{[{]}}{{$}}
// CHECK-NEXT: {{^}}    "emu.return"() : () -> (){{$}}
// CHECK-NEXT: {{^}}  }{{$}}

// An instruction with no body at all.
emu.instr "empty"() {type = (i32) -> none} {
}
// CHECK-NEXT: {{^}}  emu.instr "empty"() {type = (i32) -> none}  {{[{]}}{{$}}
// CHECK-NEXT: {{^}}  }{{$}}
