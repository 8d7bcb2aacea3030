// Run-time calls, extractors, funnel shifts and ordinary calls.
// RUN: %emu-opt --lower-llvm-to-emu -split-input-file %s 2>%t.err | %FileCheck %s
// RUN: %FileCheck --check-prefix=STATUS %s < %t.err
// STATUS: conversion succeeded

!cpu = type !llvm.ptr<struct<"struct.cpu_t", (i32)>>

// CHECK-LABEL: emu.instr "state"()
// CHECK: ^bb0(%[[CPU:[a-z0-9]+]]: i64, %[[R:[a-z0-9]+]]: i32):
// CHECK-NEXT: %[[P:[0-9]+]] = "emu.loadgpr"(%[[R]]) : (i32) -> i64
// CHECK-NEXT: "emu.storegpr"(%[[R]], %[[R]]) : (i32, i32) -> ()
// CHECK-NEXT: "emu.storegpr"(%[[R]], %[[P]]) : (i32, i64) -> ()
// CHECK-NEXT: %{{.*}} = "emu.loadfpr"(%[[R]]) : (i32) -> i32
// CHECK-NEXT: %{{.*}} = "emu.loadpc"() : () -> i32
// CHECK-NEXT: %[[Y:[0-9]+]] = "emu.loady"() : () -> i32
// CHECK-NEXT: "emu.storey"(%[[Y]]) : (i32) -> ()
// CHECK-NEXT: "emu.raisetrap"(%[[R]]) : (i32) -> ()
// CHECK-NEXT: "emu.target_fallthrough"() : () -> ()
// CHECK-NEXT: %{{.*}} = "emu.target_get_icc_c"() : () -> i1
// CHECK-NEXT: %{{.*}} = "emu.target_get_icc_nz"() : () -> i8
// CHECK-NEXT: "emu.target_set_icc_v"() : () -> ()
// CHECK-NEXT: "emu.test"(%[[R]]) : (i32) -> ()
// CHECK-NEXT: "emu.restoreflags"() : () -> ()
// CHECK-NEXT: "emu.restoreflags"() : () -> ()
// CHECK-NEXT: %[[F:[0-9]+]] = "emu.readflags"() : () -> i64
// CHECK-NEXT: "emu.writeflags"(%[[F]]) : (i64) -> ()
// CHECK-NEXT: %{{.*}} = emu.addc %[[R]], %[[R]] : i32
// CHECK-NEXT: %{{.*}} = emu.smulh %[[P]] : i64, %[[R]] : i32 : i32
// CHECK-NEXT: "emu.return"() : () -> ()
llvm.func @__emu_instr_state(%cpu: !cpu, %r: i32) {
  %p = llvm.call @__emu_getgpr64(%cpu, %r) : (!cpu, i32) -> i64
  llvm.call @__emu_setgpr(%cpu, %r, %r) : (!cpu, i32, i32) -> ()
  llvm.call @__emu_setgpr64(%cpu, %r, %p) : (!cpu, i32, i64) -> ()
  %f = llvm.call @__emu_getfpr(%cpu, %r) : (!cpu, i32) -> i32
  %pc = llvm.call @__emu_getpc(%cpu) : (!cpu) -> i32
  %y = llvm.call @__emu_gety(%cpu) : (!cpu) -> i32
  llvm.call @__emu_sety(%cpu, %y) : (!cpu, i32) -> ()
  llvm.call @__emu_raisetrap(%cpu, %r) : (!cpu, i32) -> ()
  llvm.call @__emu_fallthrough(%cpu) : (!cpu) -> ()
  %c = llvm.call @__emu_geticc_c(%cpu) : (!cpu) -> i1
  %nz = llvm.call @__emu_geticc_nz(%cpu) : (!cpu) -> i8
  llvm.call @__emu_seticc_v(%cpu) : (!cpu) -> ()
  llvm.call @__emu_test32(%cpu, %r) : (!cpu, i32) -> ()
  llvm.call @__emu_restoreflags(%cpu) : (!cpu) -> ()
  llvm.call @__emu_restoreflags_z(%cpu) : (!cpu) -> ()
  %flags = llvm.call @__emu_readflags(%cpu) : (!cpu) -> i64
  llvm.call @__emu_writeflags(%cpu, %flags) : (!cpu, i64) -> ()
  %s = llvm.call @__emu_add32_c(%cpu, %r, %r) : (!cpu, i32, i32) -> i32
  %h = llvm.call @__emu_smul64x32(%cpu, %p, %r) : (!cpu, i64, i32) -> i32
  llvm.return
}
llvm.func @__emu_getgpr64(!cpu, i32) -> i64
llvm.func @__emu_setgpr(!cpu, i32, i32)
llvm.func @__emu_setgpr64(!cpu, i32, i64)
llvm.func @__emu_getfpr(!cpu, i32) -> i32
llvm.func @__emu_getpc(!cpu) -> i32
llvm.func @__emu_gety(!cpu) -> i32
llvm.func @__emu_sety(!cpu, i32)
llvm.func @__emu_raisetrap(!cpu, i32)
llvm.func @__emu_fallthrough(!cpu)
llvm.func @__emu_geticc_c(!cpu) -> i1
llvm.func @__emu_geticc_nz(!cpu) -> i8
llvm.func @__emu_seticc_v(!cpu)
llvm.func @__emu_test32(!cpu, i32)
llvm.func @__emu_restoreflags(!cpu)
llvm.func @__emu_restoreflags_z(!cpu)
llvm.func @__emu_readflags(!cpu) -> i64
llvm.func @__emu_writeflags(!cpu, i64)
llvm.func @__emu_add32_c(!cpu, i32, i32) -> i32
llvm.func @__emu_smul64x32(!cpu, i64, i32) -> i32

// -----

!cpu = type !llvm.ptr<struct<"struct.cpu_t", (i32)>>

// Memory: widths from the names, the address and value as given.
// CHECK-LABEL: emu.instr "memory"()
// CHECK: ^bb0(%{{.*}}: i64, %[[V:[a-z0-9]+]]: i32):
// CHECK-NEXT: %[[A:[0-9]+]] = emu.zext %[[V]] : i32 to i64
// CHECK-NEXT: %{{.*}} = "emu.loadmem"(%[[A]]) : (i64) -> i16
// CHECK-NEXT: %{{.*}} = "emu.locking_loadmem"(%[[A]]) : (i64) -> i64
// CHECK-NEXT: "emu.storemem"(%[[A]], %[[V]]) : (i64, i32) -> ()
// CHECK-NEXT: "emu.unlocking_storemem"(%[[A]], %[[V]]) : (i64, i32) -> ()
// CHECK-NEXT: %{{.*}} = "emu.probe_mem"(%[[A]]) : (i64) -> i64
// CHECK-NEXT: %{{.*}} = "emu.atomic_cmpxchg"(%[[A]], %[[V]], %[[V]]) : (i64, i32, i32) -> i16
// CHECK-NEXT: %{{.*}} = "emu.atomic_rmw_xchg"(%[[A]], %[[V]]) : (i64, i32) -> i64
llvm.func @__emu_instr_memory(%cpu: !cpu, %v: i32) {
  %a = llvm.zext %v : i32 to i64
  %0 = llvm.call @__emu_loadmem16(%cpu, %a) : (!cpu, i64) -> i16
  %1 = llvm.call @__emu_locking_loadmem64(%cpu, %a) : (!cpu, i64) -> i64
  llvm.call @__emu_storemem8(%cpu, %a, %v) : (!cpu, i64, i32) -> ()
  llvm.call @__emu_unlocking_storemem32(%cpu, %a, %v) : (!cpu, i64, i32) -> ()
  %2 = llvm.call @__emu_probe_mem(%cpu, %a) : (!cpu, i64) -> i64
  %3 = llvm.call @__emu_atomic_cmp_exchange16(%cpu, %a, %v, %v) : (!cpu, i64, i32, i32) -> i16
  %4 = llvm.call @__emu_atomic_exchange64(%cpu, %a, %v) : (!cpu, i64, i32) -> i64
  llvm.return
}
llvm.func @__emu_loadmem16(!cpu, i64) -> i16
llvm.func @__emu_locking_loadmem64(!cpu, i64) -> i64
llvm.func @__emu_storemem8(!cpu, i64, i32)
llvm.func @__emu_unlocking_storemem32(!cpu, i64, i32)
llvm.func @__emu_probe_mem(!cpu, i64) -> i64
llvm.func @__emu_atomic_cmp_exchange16(!cpu, i64, i32, i32) -> i16
llvm.func @__emu_atomic_exchange64(!cpu, i64, i32) -> i64

// -----

!cpu = type !llvm.ptr<struct<"struct.cpu_t", (i32)>>

// Floating point on bit patterns.
// CHECK-LABEL: emu.instr "float"()
// CHECK: ^bb0(%{{.*}}: i64, %[[S:[a-z0-9]+]]: i32):
// CHECK-NEXT: %[[D:[0-9]+]] = emu.zext %[[S]] : i32 to i64
// CHECK-NEXT: %{{.*}} = emu.fadd %[[D]], %[[D]] : i64
// CHECK-NEXT: %{{.*}} = emu.fdiv %[[S]], %[[S]] : i32
// CHECK-NEXT: %{{.*}} = emu.fsmuld %[[S]] : i32, %[[S]] : i32 : i64
// CHECK-NEXT: %{{.*}} = emu.fsqrt %[[D]] : i64
// CHECK-NEXT: %{{.*}} = emu.fdtoi32 %[[D]] : i32
// CHECK-NEXT: "emu.fcmpe"(%[[S]], %[[S]]) : (i32, i32) -> ()
// CHECK-NEXT: "emu.fsynce"() : () -> ()
llvm.func @__emu_instr_float(%cpu: !cpu, %s: i32) {
  %d = llvm.zext %s : i32 to i64
  %0 = llvm.call @__emu_faddd(%cpu, %d, %d) : (!cpu, i64, i64) -> i64
  %1 = llvm.call @__emu_fdivs(%cpu, %s, %s) : (!cpu, i32, i32) -> i32
  %2 = llvm.call @__emu_fsmuld(%cpu, %s, %s) : (!cpu, i32, i32) -> i64
  %3 = llvm.call @__emu_fsqrtd(%cpu, %d) : (!cpu, i64) -> i64
  %4 = llvm.call @__emu_fdtoi32(%cpu, %d) : (!cpu, i64) -> i32
  llvm.call @__emu_fcmpes(%cpu, %s, %s) : (!cpu, i32, i32) -> ()
  llvm.call @__emu_fupdateExcept(%cpu) : (!cpu) -> ()
  llvm.return
}
llvm.func @__emu_faddd(!cpu, i64, i64) -> i64
llvm.func @__emu_fdivs(!cpu, i32, i32) -> i32
llvm.func @__emu_fsmuld(!cpu, i32, i32) -> i64
llvm.func @__emu_fsqrtd(!cpu, i64) -> i64
llvm.func @__emu_fdtoi32(!cpu, i64) -> i32
llvm.func @__emu_fcmpes(!cpu, i32, i32)
llvm.func @__emu_fupdateExcept(!cpu)

// -----

!cpu = type !llvm.ptr<struct<"struct.cpu_t", (i32)>>

// Control transfer: annul from the constant argument 2.
// CHECK-LABEL: emu.instr "transfer"()
// CHECK: "emu.target_br"(%{{.*}}) {annul = false} : (i32) -> ()
// CHECK-NEXT: "emu.target_br"(%{{.*}}) {annul = true} : (i32) -> ()
// CHECK-NEXT: "emu.target_jump"(%{{.*}}) {annul = true} : (i32) -> ()
// CHECK-NEXT: "emu.target_jump"(%{{.*}}) {annul = false} : (i32) -> ()
llvm.func @__emu_instr_transfer(%cpu: !cpu, %d: i32) {
  %0 = llvm.mlir.constant(0 : i32) : i32
  %1 = llvm.mlir.constant(1 : i32) : i32
  %2 = llvm.mlir.constant(-4 : i8) : i8
  %3 = llvm.mlir.constant(0 : i8) : i8
  llvm.call @__emu_branchrel(%cpu, %d, %0) : (!cpu, i32, i32) -> ()
  llvm.call @__emu_branchrel(%cpu, %d, %1) : (!cpu, i32, i32) -> ()
  llvm.call @__emu_jumpto(%cpu, %d, %2) : (!cpu, i32, i8) -> ()
  llvm.call @__emu_jumpto(%cpu, %d, %3) : (!cpu, i32, i8) -> ()
  llvm.return
}
llvm.func @__emu_branchrel(!cpu, i32, i32)
llvm.func @__emu_jumpto(!cpu, i32, i8)

// -----

// Extractors spell their fields: marker, then s<shift>m<hex mask> pieces.
// CHECK-LABEL: emu.instr "fields"()
// CHECK: "emu.instfield"(%[[I:[a-z0-9]+]]) {isSigned = true, mask = [31, 7], shift = [0, 5]} : (i32) -> i32
// CHECK-NEXT: "emu.instfield"(%[[I]]) {isSigned = false, mask = [0], shift = [3]} : (i32) -> i32
// CHECK-NEXT: "emu.instfield"(%[[I]]) {isSigned = false, mask = [], shift = []} : (i32) -> i32
// CHECK-NEXT: "emu.instfield"(%[[I]]) {isSigned = false, mask = [0, 0, 16], shift = [0, 0, 2]} : (i32) -> i32
llvm.func @__emu_instr_fields(%cpu: !llvm.ptr<i8>, %insn: i32) {
  %0 = llvm.call @__emu_unpack_i_s0m1f_s5m7(%insn) : (i32) -> i32
  %1 = llvm.call @__emu_unpack_u_s3(%insn) : (i32) -> i32
  %2 = llvm.call @__emu_unpack_ii(%insn) : (i32) -> i32
  %3 = llvm.call @__emu_unpack_u__sxmz_ss2m10s(%insn) : (i32) -> i32
  llvm.return
}
llvm.func @__emu_unpack_i_s0m1f_s5m7(i32) -> i32
llvm.func @__emu_unpack_u_s3(i32) -> i32
llvm.func @__emu_unpack_ii(i32) -> i32
llvm.func @__emu_unpack_u__sxmz_ss2m10s(i32) -> i32

// -----

// A funnel shift of one value rotates; of two it widens.
// CHECK-LABEL: emu.func "funnel"()
// CHECK: ^bb0(%[[A:[a-z0-9]+]]: i32, %[[B:[a-z0-9]+]]: i32, %[[S:[a-z0-9]+]]: i32):
// CHECK-NEXT: %[[R:[0-9]+]] = "emu.rotl"(%[[A]], %[[S]]) : (i32, i32) -> i32
// CHECK-NEXT: %[[A2:[0-9]+]] = emu.zext %[[A]] : i32 to i64
// CHECK-NEXT: %[[C:[0-9]+]] = emu.constant(32) : i64
// CHECK-NEXT: %[[HI:[0-9]+]] = "emu.shl"(%[[A2]], %[[C]]) : (i64, i64) -> i64
// CHECK-NEXT: %[[B2:[0-9]+]] = emu.zext %[[B]] : i32 to i64
// CHECK-NEXT: %[[S2:[0-9]+]] = emu.zext %[[S]] : i32 to i64
// CHECK-NEXT: %[[CAT:[0-9]+]] = emu.or %[[HI]], %[[B2]] : i64
// CHECK-NEXT: %[[SH:[0-9]+]] = "emu.shl"(%[[CAT]], %[[S2]]) : (i64, i64) -> i64
// CHECK-NEXT: %[[C2:[0-9]+]] = emu.constant(32) : i64
// CHECK-NEXT: %[[W:[0-9]+]] = "emu.lshr"(%[[SH]], %[[C2]]) : (i64, i64) -> i64
// CHECK-NEXT: %[[T:[0-9]+]] = emu.trunc %[[W]] : i64 to i32
// CHECK-NEXT: %{{.*}} = emu.or %[[R]], %[[T]] : i32
llvm.func @__emu_cpu_funnel(%a: i32, %b: i32, %s: i32) -> i32 {
  %0 = llvm.call @llvm.fshl.i32(%a, %a, %s) : (i32, i32, i32) -> i32
  %1 = llvm.call @llvm.fshl.i32(%a, %b, %s) : (i32, i32, i32) -> i32
  %2 = llvm.or %0, %1 : i32
  llvm.return %2 : i32
}
llvm.func @llvm.fshl.i32(i32, i32, i32) -> i32

// -----

// Other calls stay calls, by name or by address.
// CHECK-LABEL: emu.func "other"()
// CHECK: ^bb0(%[[F:[a-z0-9]+]]: i64, %[[X:[a-z0-9]+]]: i32):
// CHECK-NEXT: "emu.directcall"(%[[X]]) {func = "helper"} : (i32) -> ()
// CHECK-NEXT: %{{.*}} = "emu.directcall"(%[[X]], %[[X]]) {func = "sum"} : (i32, i32) -> i32
// CHECK-NEXT: "emu.indirectcall"(%[[F]], %[[X]]) : (i64, i32) -> ()
// CHECK-NEXT: %[[G:[0-9]+]] = "emu.bitcast"(%[[F]]) : (i64) -> i64
// CHECK-NEXT: %{{.*}} = "emu.indirectcall"(%[[G]]) : (i64) -> i64
llvm.func @__emu_cpu_other(%f: !llvm.ptr<func<void (i32)>>, %x: i32) {
  llvm.call @helper(%x) : (i32) -> ()
  %0 = llvm.call @sum(%x, %x) : (i32, i32) -> i32
  llvm.call %f(%x) : (i32) -> ()
  %g = llvm.bitcast %f : !llvm.ptr<func<void (i32)>> to !llvm.ptr<func<ptr<i8> ()>>
  %1 = llvm.call %g() : () -> !llvm.ptr<i8>
  llvm.return
}
llvm.func @helper(i32)
llvm.func @sum(i32, i32) -> i32
