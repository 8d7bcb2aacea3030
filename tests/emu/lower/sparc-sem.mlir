// The SPARC semantics written in C (utils/asmjitgen/examples/sparc_sem.c),
// compiled and imported by regenerate_sparc_sem.sh, lowered whole.
// RUN: %emu-opt --lower-llvm-to-emu %S/Inputs/sparc_sem.llvm.mlir 2>%t.err | %FileCheck %s
// RUN: %FileCheck --check-prefix=STATUS %s < %t.err
// STATUS: conversion succeeded

// The processor state is implicit; the instruction word is an i32. Fields
// come from the extractor names; the second operand is simm13 or rs2.
// CHECK-LABEL: emu.instr "addcc"()
// CHECK-NEXT: ^bb0(%{{.*}}: i64, %[[I:[a-z0-9]+]]: i32):
// CHECK: %[[RS1:[0-9]+]] = "emu.instfield"(%[[I]]) {isSigned = false, mask = [31], shift = [14]}
// CHECK-NEXT: %[[A:[0-9]+]] = "emu.loadgpr"(%[[RS1]]) : (i32) -> i32
// CHECK: "emu.instfield"(%[[I]]) {isSigned = true, mask = [8191], shift = [0]}
// CHECK: ^bb3(%[[B:[0-9]+]]: i32):
// CHECK-NEXT: %[[R:[0-9]+]] = emu.addc %[[A]], %[[B]] : i32
// CHECK-NEXT: "emu.test"(%[[R]])
// CHECK-NEXT: "emu.target_set_icc_n"()
// CHECK-NEXT: "emu.target_set_icc_z"()
// CHECK-NEXT: "emu.target_set_icc_v"()
// CHECK-NEXT: "emu.target_set_icc_c"()
// CHECK-NEXT: %[[RD:[0-9]+]] = "emu.instfield"(%[[I]]) {isSigned = false, mask = [31], shift = [25]}
// CHECK-NEXT: "emu.storegpr"(%[[RD]], %[[R]]) : (i32, i32) -> ()

// CHECK-LABEL: emu.instr "subcc"()
// CHECK: emu.subc
// CHECK: "emu.target_set_icc_c"()

// CHECK-LABEL: emu.instr "sethi"()
// CHECK: %[[TEN:[0-9]+]] = emu.constant(10) : i32
// CHECK: %[[IMM:[0-9]+]] = "emu.instfield"(%{{.*}}) {isSigned = false, mask = [4194303], shift = [0]}
// CHECK-NEXT: %[[HI:[0-9]+]] = "emu.shl"(%[[IMM]], %[[TEN]])
// CHECK-NEXT: "emu.storegpr"(%{{.*}}, %[[HI]])

// CHECK-LABEL: emu.instr "or"()
// CHECK: emu.brcond %{{.*}} : i32 Eq %{{.*}} : i32, ^bb2, ^bb1
// CHECK: emu.or
// CHECK: "emu.storegpr"

// xor with -1 is a complement.
// CHECK-LABEL: emu.instr "andn"()
// CHECK: ^bb3(%[[B:[0-9]+]]: i32):
// CHECK-NEXT: %[[N:[0-9]+]] = "emu.not"(%[[B]]) : (i32) -> i32
// CHECK-NEXT: emu.and %{{.*}}, %[[N]] : i32

// CHECK-LABEL: emu.instr "ld"()
// CHECK: %[[EA:[0-9]+]] = emu.zext %{{.*}} : i32 to i64
// CHECK-NEXT: %[[V:[0-9]+]] = "emu.loadmem"(%[[EA]]) : (i64) -> i32
// CHECK: "emu.storegpr"(%{{.*}}, %[[V]])

// CHECK-LABEL: emu.instr "ldub"()
// CHECK: %[[V:[0-9]+]] = "emu.loadmem"(%{{.*}}) : (i64) -> i8
// CHECK-NEXT: %[[W:[0-9]+]] = emu.zext %[[V]] : i8 to i32
// CHECK: "emu.storegpr"(%{{.*}}, %[[W]])

// CHECK-LABEL: emu.instr "st"()
// CHECK: "emu.storemem"(%{{.*}}, %{{.*}}) : (i64, i32) -> ()

// CHECK-LABEL: emu.instr "swap"()
// CHECK: %[[OLD:[0-9]+]] = "emu.atomic_rmw_xchg"(%{{.*}}, %{{.*}}) : (i64, i32) -> i32
// CHECK-NEXT: "emu.storegpr"(%{{.*}}, %[[OLD]])

// An i8 constant -1 has the value 255.
// CHECK-LABEL: emu.instr "ldstub"()
// CHECK: %[[FF:[0-9]+]] = emu.constant(255) : i8
// CHECK: "emu.atomic_rmw_xchg"(%{{.*}}, %[[FF]]) : (i64, i8) -> i8

// Comparisons fold into the branches; a 1-bit flag is tested against 0.
// The annul constant and the processor-state byte at host offset 0.
// CHECK-LABEL: emu.instr "bicc"()
// CHECK: %[[ONE8:[0-9]+]] = emu.constant(1) : i8
// CHECK: %[[EIGHT:[0-9]+]] = emu.constant(8) : i32
// CHECK: %[[Z:[0-9]+]] = "emu.target_get_icc_z"() : () -> i1
// CHECK: %[[ZERO:[0-9]+]] = emu.constant(0) : i1
// CHECK-NEXT: emu.brcond %[[Z]] : i1 Ne %[[ZERO]] : i1, ^bb3, ^bb4
// CHECK: "emu.cpuptr"() : () -> i64
// CHECK: %[[AN:[0-9]+]] = emu.constant(0) : i64
// CHECK-NEXT: "emu.cpustore"(%[[AN]], %[[ONE8]]) : (i64, i8) -> ()
// CHECK-NEXT: "emu.target_br"(%[[EIGHT]]) {annul = true} : (i32) -> ()
// CHECK: "emu.target_fallthrough"() : () -> ()
// CHECK: %[[D:[0-9]+]] = "emu.instfield"(%{{.*}}) {isSigned = true, mask = [4194303], shift = [0]}
// CHECK-NEXT: %[[DISP:[0-9]+]] = "emu.shl"(%[[D]], %{{.*}})
// CHECK-NEXT: "emu.target_br"(%[[DISP]]) {annul = false} : (i32) -> ()

// CHECK-LABEL: emu.instr "jmpl"()
// CHECK: %[[T:[0-9]+]] = emu.add
// CHECK: %[[PC:[0-9]+]] = "emu.loadpc"() : () -> i32
// CHECK-NEXT: "emu.storegpr"(%{{.*}}, %[[PC]])
// CHECK-NEXT: "emu.target_jump"(%[[T]]) {annul = false} : (i32) -> ()

// CHECK-LABEL: emu.instr "umul"()
// CHECK: %[[P:[0-9]+]] = emu.mul %{{.*}}, %{{.*}} : i64
// CHECK-NEXT: %[[H:[0-9]+]] = "emu.lshr"(%[[P]], %{{.*}}) : (i64, i64) -> i64
// CHECK-NEXT: %[[Y:[0-9]+]] = emu.trunc %[[H]] : i64 to i32
// CHECK-NEXT: "emu.storey"(%[[Y]]) : (i32) -> ()

// CHECK-LABEL: emu.instr "sdiv"()
// CHECK: %[[MAX:[0-9]+]] = emu.constant(2147483647) : i64
// CHECK: %[[TRAP:[0-9]+]] = emu.constant(42) : i32
// CHECK: "emu.raisetrap"(%[[TRAP]]) : (i32) -> ()
// CHECK: "emu.loady"() : () -> i32
// CHECK: %[[Q:[0-9]+]] = "emu.sdiv"(%{{.*}}, %{{.*}}) : (i64, i64) -> i64
// CHECK-NEXT: emu.brcond %[[Q]] : i64 Sgt %[[MAX]] : i64, ^bb6, ^bb7
// CHECK: emu.brcond %[[Q]] : i64 Slt %{{.*}} : i64, ^bb8, ^bb9

// CHECK-LABEL: emu.instr "fadds"()
// CHECK: %[[S:[0-9]+]] = emu.fadd %{{.*}}, %{{.*}} : i32
// CHECK: "emu.storefpr"(%{{.*}}, %[[S]]) : (i32, i32) -> ()
// CHECK-NEXT: "emu.fsync"() : () -> ()

// cpu->asr[rs1]: host offset 12 plus rs1 times 4.
// CHECK-LABEL: emu.instr "rdasr"()
// CHECK: %[[X:[0-9]+]] = emu.zext %{{.*}} : i32 to i64
// CHECK: "emu.cpuptr"()
// CHECK: %[[C:[0-9]+]] = emu.constant(12) : i64
// CHECK-NEXT: %[[E:[0-9]+]] = emu.constant(4) : i64
// CHECK-NEXT: %[[M:[0-9]+]] = emu.mul %[[X]], %[[E]] : i64
// CHECK-NEXT: %[[O:[0-9]+]] = emu.add %[[C]], %[[M]] : i64
// CHECK-NEXT: %[[V:[0-9]+]] = "emu.cpuload"(%[[O]]) : (i64) -> i32
// CHECK-NEXT: "emu.storegpr"(%{{.*}}, %[[V]])

// CHECK-LABEL: emu.instr "wrasr"()
// CHECK: %[[V:[0-9]+]] = emu.xor
// CHECK: "emu.cpuptr"()
// CHECK: %[[C:[0-9]+]] = emu.constant(12) : i64
// CHECK-NEXT: %[[E:[0-9]+]] = emu.constant(4) : i64
// CHECK-NEXT: %[[M:[0-9]+]] = emu.mul %{{.*}}, %[[E]] : i64
// CHECK-NEXT: %[[O:[0-9]+]] = emu.add %[[C]], %[[M]] : i64
// CHECK-NEXT: "emu.cpustore"(%[[O]], %[[V]]) : (i64, i32) -> ()

// The subroutine: wim at 8 and psr at 4, a rotation, the widened funnel
// shift and 1 << cwp as a bit set.
// CHECK-LABEL: emu.func "windowMask"() {type = (i64, i32, i32) -> i32}
// CHECK-NEXT: ^bb0(%{{.*}}: i64, %[[CWP:[a-z0-9]+]]: i32, %[[N:[a-z0-9]+]]: i32):
// CHECK: "emu.cpuptr"()
// CHECK-NEXT: emu.add
// CHECK-NEXT: %[[WO:[0-9]+]] = emu.constant(8) : i64
// CHECK-NEXT: %[[WIM:[0-9]+]] = "emu.cpuload"(%[[WO]]) : (i64) -> i32
// CHECK-NEXT: %[[ROT:[0-9]+]] = "emu.rotl"(%[[WIM]], %[[N]]) : (i32, i32) -> i32
// CHECK: "emu.cpuptr"()
// CHECK-NEXT: emu.add
// CHECK-NEXT: %[[PO:[0-9]+]] = emu.constant(4) : i64
// CHECK-NEXT: %[[PSR:[0-9]+]] = "emu.cpuload"(%[[PO]]) : (i64) -> i32
// CHECK-NEXT: %[[A2:[0-9]+]] = emu.zext %[[ROT]] : i32 to i64
// CHECK-NEXT: %[[W:[0-9]+]] = emu.constant(32) : i64
// CHECK-NEXT: %[[HI:[0-9]+]] = "emu.shl"(%[[A2]], %[[W]]) : (i64, i64) -> i64
// CHECK-NEXT: %[[B2:[0-9]+]] = emu.zext %[[PSR]] : i32 to i64
// CHECK-NEXT: %[[S2:[0-9]+]] = emu.zext %{{.*}} : i32 to i64
// CHECK-NEXT: %[[CAT:[0-9]+]] = emu.or %[[HI]], %[[B2]] : i64
// CHECK-NEXT: %[[SH:[0-9]+]] = "emu.shl"(%[[CAT]], %[[S2]]) : (i64, i64) -> i64
// CHECK-NEXT: %[[W2:[0-9]+]] = emu.constant(32) : i64
// CHECK-NEXT: %[[TOP:[0-9]+]] = "emu.lshr"(%[[SH]], %[[W2]]) : (i64, i64) -> i64
// CHECK-NEXT: %[[MERGED:[0-9]+]] = emu.trunc %[[TOP]] : i64 to i32
// CHECK-NEXT: %[[BIT:[0-9]+]] = emu.bitset %[[CWP]] : i32
// CHECK-NEXT: %[[RES:[0-9]+]] = emu.or %[[MERGED]], %[[BIT]] : i32
// CHECK-NEXT: "emu.return"(%[[RES]]) : (i32) -> ()

// CHECK-LABEL: emu.instr "add"()
// CHECK: emu.add
// CHECK: "emu.storegpr"
// No call, LLVM operation or run-time declaration is left.
// CHECK-NOT: llvm.
// CHECK-NOT: directcall
