// One line per operation with a form of its own, cut short token by token
// by truncated_forms.py.
emu.func "forms"() {type = (i32, i32, i64) -> ()} {
^bb0(%a: i32, %b: i32, %c: i64):
  %0 = emu.add %a, %b {tag = 1 : i64} : i32
  %1 = emu.sub %a, %b : i32
  %2 = emu.addc %a, %b : i32
  %3 = emu.subc %a, %b : i32
  %4 = emu.mul %a, %b : i32
  %5 = emu.and %a, %b : i32
  %6 = emu.or %a, %b : i32
  %7 = emu.xor %a, %b : i32
  %8 = emu.fadd %a, %b : i32
  %9 = emu.fsub %a, %b : i32
  %10 = emu.fmul %a, %b : i32
  %11 = emu.fdiv %a, %b : i32
  %12 = emu.smulh %a : i32, %c : i64 {tag = 1 : i64} : i64
  %13 = emu.umulh %a : i32, %c : i64 : i64
  %14 = emu.fsmuld %a : i32, %b : i32 : i64
  %15 = emu.bitset %a {tag = 1 : i64} : i32
  %16 = emu.fsqrt %a : i32
  %17 = emu.fstod %a : i64
  %18 = emu.fdtos %c : i32
  %19 = emu.fstoi32 %a : i32
  %20 = emu.fdtoi32 %c : i32
  %21 = emu.fi32tos %a : i32
  %22 = emu.fi32tod %a : i64
  %23 = emu.sext %a {tag = 1 : i64} : i32 to i64
  %24 = emu.zext %a : i32 to i64
  %25 = emu.trunc %c : i64 to i32
  %26 = emu.constant(42) {tag = 1 : i64} : i32
  %27 = emu.select %a : i32 "Ult" %b : i32, %c : i64, %c : i64 : i64 {tag = 1 : i64}
  %28 = emu.select %a : i32 Sle %b : i32, %a : i32, %b : i32 : i32
  emu.brcond %a : i32 Slt %b : i32, ^bb1(%a : i32), ^bb2(%a, %c : i32, i64) {tag = 1 : i64}
^bb1(%x: i32):
  emu.br ^bb2(%x, %c : i32, i64) {tag = 1 : i64}
^bb2(%y: i32, %z: i64):
  "emu.return"() : () -> ()
}
emu.instr "instr"() {tag = 1 : i64, type = (i32) -> none} {
^bb0(%a: i32, %b: i32):
  "emu.return"() : () -> ()
}
emu.func "func"() {type = () -> ()} {
  "emu.return"() : () -> ()
}
