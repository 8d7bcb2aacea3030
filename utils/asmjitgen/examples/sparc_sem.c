/*
 * Semantics of a handful of SPARC V8 instructions, written against the
 * generator's run-time functions. regenerate_sparc_sem.sh compiles this file
 * to the LLVM dialect; emu-opt --lower-llvm-to-emu turns that into emu.
 *
 * Every instruction is a function __emu_instr_<name>(cpu, instruction);
 * subroutines are __emu_cpu_<name>. The processor state is reached through
 * run-time calls (registers, flags, memory, control transfer) or, for the
 * few fields below, directly through cpu_t. Floating-point values travel
 * as the bits of their encoding.
 */
#include <stdint.h>

typedef struct cpu_t {
  uint8_t annul;    /* the delay slot is annulled */
  uint32_t psr;
  uint32_t wim;
  uint32_t asr[32]; /* ancillary state registers */
} cpu_t;

typedef uint64_t addr_t;

/* Registers, the program counter and Y. */
uint32_t __emu_getgpr(cpu_t *cpu, uint32_t reg);
uint64_t __emu_getgpr64(cpu_t *cpu, uint32_t reg);
void __emu_setgpr(cpu_t *cpu, uint32_t reg, uint32_t value);
void __emu_setgpr64(cpu_t *cpu, uint32_t reg, uint64_t value);
uint32_t __emu_getfpr(cpu_t *cpu, uint32_t reg);
uint64_t __emu_getfpr64(cpu_t *cpu, uint32_t reg);
void __emu_setfpr(cpu_t *cpu, uint32_t reg, uint32_t value);
void __emu_setfpr64(cpu_t *cpu, uint32_t reg, uint64_t value);
uint32_t __emu_getpc(cpu_t *cpu);
uint32_t __emu_gety(cpu_t *cpu);
void __emu_sety(cpu_t *cpu, uint32_t value);

/* Traps and control transfer; annul must be a constant. */
void __emu_raisetrap(cpu_t *cpu, uint32_t trap);
void __emu_branchrel(cpu_t *cpu, int32_t displacement, int annul);
void __emu_jumpto(cpu_t *cpu, uint32_t target, int annul);
void __emu_fallthrough(cpu_t *cpu);

/* Integer condition codes: the setters take the flags of the last
 * operation that produced them. */
_Bool __emu_geticc_z(cpu_t *cpu);
_Bool __emu_geticc_n(cpu_t *cpu);
_Bool __emu_geticc_v(cpu_t *cpu);
_Bool __emu_geticc_c(cpu_t *cpu);
uint8_t __emu_geticc_nz(cpu_t *cpu);
void __emu_seticc_v(cpu_t *cpu);
void __emu_seticc_n(cpu_t *cpu);
void __emu_seticc_c(cpu_t *cpu);
void __emu_seticc_z(cpu_t *cpu);
void __emu_test32(cpu_t *cpu, uint32_t value);
void __emu_saveflags(cpu_t *cpu);
void __emu_restoreflags(cpu_t *cpu);
uint64_t __emu_readflags(cpu_t *cpu);
void __emu_writeflags(cpu_t *cpu, uint64_t flags);
uint32_t __emu_add32_c(cpu_t *cpu, uint32_t a, uint32_t b);
uint32_t __emu_sub32_c(cpu_t *cpu, uint32_t a, uint32_t b);
uint32_t __emu_umul64x32(cpu_t *cpu, uint64_t a, uint32_t b);
uint32_t __emu_smul64x32(cpu_t *cpu, uint64_t a, uint32_t b);
uint32_t __emu_udiv64x32(cpu_t *cpu, uint64_t a, uint32_t b);
uint32_t __emu_sdiv64x32(cpu_t *cpu, uint64_t a, uint32_t b);

/* Target memory. */
uint8_t __emu_loadmem8(cpu_t *cpu, addr_t address);
uint16_t __emu_loadmem16(cpu_t *cpu, addr_t address);
uint32_t __emu_loadmem32(cpu_t *cpu, addr_t address);
uint64_t __emu_loadmem64(cpu_t *cpu, addr_t address);
void __emu_storemem8(cpu_t *cpu, addr_t address, uint8_t value);
void __emu_storemem16(cpu_t *cpu, addr_t address, uint16_t value);
void __emu_storemem32(cpu_t *cpu, addr_t address, uint32_t value);
void __emu_storemem64(cpu_t *cpu, addr_t address, uint64_t value);
uint8_t __emu_atomic_exchange8(cpu_t *cpu, addr_t address, uint8_t value);
uint32_t __emu_atomic_exchange32(cpu_t *cpu, addr_t address, uint32_t value);
uint32_t __emu_atomic_cmp_exchange32(cpu_t *cpu, addr_t address,
                                     uint32_t expected, uint32_t value);
uint64_t __emu_probe_mem(cpu_t *cpu, addr_t address);

/* Floating point on bit patterns. */
uint32_t __emu_fadds(cpu_t *cpu, uint32_t a, uint32_t b);
uint64_t __emu_faddd(cpu_t *cpu, uint64_t a, uint64_t b);
uint32_t __emu_fsubs(cpu_t *cpu, uint32_t a, uint32_t b);
uint32_t __emu_fmuls(cpu_t *cpu, uint32_t a, uint32_t b);
uint64_t __emu_fsmuld(cpu_t *cpu, uint32_t a, uint32_t b);
uint32_t __emu_fdivs(cpu_t *cpu, uint32_t a, uint32_t b);
uint32_t __emu_fsqrts(cpu_t *cpu, uint32_t a);
uint32_t __emu_fstoi32(cpu_t *cpu, uint32_t a);
uint64_t __emu_fstofd(cpu_t *cpu, uint32_t a);
void __emu_fcmps(cpu_t *cpu, uint32_t a, uint32_t b);
void __emu_fupdateNoExcept(cpu_t *cpu);
void __emu_fupdateExcept(cpu_t *cpu);

/* Instruction fields: shift s, hexadecimal mask m; i_ sign-extends. */
uint32_t __emu_unpack_u_s25m1f(uint32_t instruction);   /* rd */
uint32_t __emu_unpack_u_s14m1f(uint32_t instruction);   /* rs1 */
uint32_t __emu_unpack_u_s0m1f(uint32_t instruction);    /* rs2 */
uint32_t __emu_unpack_u_s13m1(uint32_t instruction);    /* i */
uint32_t __emu_unpack_i_s0m1fff(uint32_t instruction);  /* simm13 */
uint32_t __emu_unpack_u_s0m3fffff(uint32_t instruction); /* imm22 */
uint32_t __emu_unpack_i_s0m3fffff(uint32_t instruction); /* disp22 */
uint32_t __emu_unpack_u_s25mf(uint32_t instruction);    /* cond */
uint32_t __emu_unpack_u_s29m1(uint32_t instruction);    /* a */

enum { TRAP_DIVISION_BY_ZERO = 0x2a };

/* The second operand: rs2, or simm13 when i is set. */
static inline uint32_t operand2(cpu_t *cpu, uint32_t instruction) {
  return __emu_unpack_u_s13m1(instruction)
             ? __emu_unpack_i_s0m1fff(instruction)
             : __emu_getgpr(cpu, __emu_unpack_u_s0m1f(instruction));
}

static inline uint32_t operand1(cpu_t *cpu, uint32_t instruction) {
  return __emu_getgpr(cpu, __emu_unpack_u_s14m1f(instruction));
}

static inline addr_t effectiveAddress(cpu_t *cpu, uint32_t instruction) {
  return (uint32_t)(operand1(cpu, instruction) + operand2(cpu, instruction));
}

static inline void setFlags(cpu_t *cpu, uint32_t result) {
  __emu_test32(cpu, result);
  __emu_seticc_n(cpu);
  __emu_seticc_z(cpu);
  __emu_seticc_v(cpu);
  __emu_seticc_c(cpu);
}

void __emu_instr_add(cpu_t *cpu, uint32_t instruction) {
  __emu_setgpr(cpu, __emu_unpack_u_s25m1f(instruction),
               operand1(cpu, instruction) + operand2(cpu, instruction));
}

void __emu_instr_addcc(cpu_t *cpu, uint32_t instruction) {
  uint32_t result = __emu_add32_c(cpu, operand1(cpu, instruction),
                                  operand2(cpu, instruction));
  setFlags(cpu, result);
  __emu_setgpr(cpu, __emu_unpack_u_s25m1f(instruction), result);
}

void __emu_instr_subcc(cpu_t *cpu, uint32_t instruction) {
  uint32_t result = __emu_sub32_c(cpu, operand1(cpu, instruction),
                                  operand2(cpu, instruction));
  setFlags(cpu, result);
  __emu_setgpr(cpu, __emu_unpack_u_s25m1f(instruction), result);
}

void __emu_instr_sethi(cpu_t *cpu, uint32_t instruction) {
  __emu_setgpr(cpu, __emu_unpack_u_s25m1f(instruction),
               __emu_unpack_u_s0m3fffff(instruction) << 10);
}

void __emu_instr_or(cpu_t *cpu, uint32_t instruction) {
  __emu_setgpr(cpu, __emu_unpack_u_s25m1f(instruction),
               operand1(cpu, instruction) | operand2(cpu, instruction));
}

void __emu_instr_andn(cpu_t *cpu, uint32_t instruction) {
  __emu_setgpr(cpu, __emu_unpack_u_s25m1f(instruction),
               operand1(cpu, instruction) & ~operand2(cpu, instruction));
}

void __emu_instr_ld(cpu_t *cpu, uint32_t instruction) {
  __emu_setgpr(cpu, __emu_unpack_u_s25m1f(instruction),
               __emu_loadmem32(cpu, effectiveAddress(cpu, instruction)));
}

void __emu_instr_ldub(cpu_t *cpu, uint32_t instruction) {
  __emu_setgpr(cpu, __emu_unpack_u_s25m1f(instruction),
               __emu_loadmem8(cpu, effectiveAddress(cpu, instruction)));
}

void __emu_instr_st(cpu_t *cpu, uint32_t instruction) {
  __emu_storemem32(cpu, effectiveAddress(cpu, instruction),
                   __emu_getgpr(cpu, __emu_unpack_u_s25m1f(instruction)));
}

void __emu_instr_swap(cpu_t *cpu, uint32_t instruction) {
  uint32_t rd = __emu_unpack_u_s25m1f(instruction);
  uint32_t old = __emu_atomic_exchange32(
      cpu, effectiveAddress(cpu, instruction), __emu_getgpr(cpu, rd));
  __emu_setgpr(cpu, rd, old);
}

void __emu_instr_ldstub(cpu_t *cpu, uint32_t instruction) {
  __emu_setgpr(cpu, __emu_unpack_u_s25m1f(instruction),
               __emu_atomic_exchange8(cpu, effectiveAddress(cpu, instruction),
                                      0xff));
}

/* Bicc for the conditions N, A, E and NE; bit 3 of cond negates. An
 * untaken branch with a set annuls its delay slot. */
void __emu_instr_bicc(cpu_t *cpu, uint32_t instruction) {
  uint32_t cond = __emu_unpack_u_s25mf(instruction);
  if ((cond & 7) == 0) {
    if (cond & 8)
      goto taken;
    goto untaken;
  }
  if (__emu_geticc_z(cpu)) {
    if (cond & 8)
      goto untaken;
    goto taken;
  }
  if (cond & 8)
    goto taken;
untaken:
  if (__emu_unpack_u_s29m1(instruction)) {
    cpu->annul = 1;
    __emu_branchrel(cpu, 8, 1);
    return;
  }
  __emu_fallthrough(cpu);
  return;
taken:
  __emu_branchrel(cpu, (int32_t)__emu_unpack_i_s0m3fffff(instruction) << 2,
                  0);
}

void __emu_instr_jmpl(cpu_t *cpu, uint32_t instruction) {
  uint32_t target = operand1(cpu, instruction) + operand2(cpu, instruction);
  __emu_setgpr(cpu, __emu_unpack_u_s25m1f(instruction), __emu_getpc(cpu));
  __emu_jumpto(cpu, target, 0);
}

void __emu_instr_umul(cpu_t *cpu, uint32_t instruction) {
  uint64_t product = (uint64_t)operand1(cpu, instruction) *
                     operand2(cpu, instruction);
  __emu_sety(cpu, (uint32_t)(product >> 32));
  __emu_setgpr(cpu, __emu_unpack_u_s25m1f(instruction), (uint32_t)product);
}

/* The quotient of Y:rs1 by the operand, clamped to 32 bits. */
void __emu_instr_sdiv(cpu_t *cpu, uint32_t instruction) {
  int32_t divisor = (int32_t)operand2(cpu, instruction);
  if (divisor == 0) {
    __emu_raisetrap(cpu, TRAP_DIVISION_BY_ZERO);
    return;
  }
  int64_t dividend = (int64_t)(((uint64_t)__emu_gety(cpu) << 32) |
                               operand1(cpu, instruction));
  int64_t quotient = dividend / divisor;
  if (quotient > INT32_MAX) {
    __emu_setgpr(cpu, __emu_unpack_u_s25m1f(instruction), INT32_MAX);
    return;
  }
  if (quotient < INT32_MIN) {
    __emu_setgpr(cpu, __emu_unpack_u_s25m1f(instruction), 0x80000000u);
    return;
  }
  __emu_setgpr(cpu, __emu_unpack_u_s25m1f(instruction), (uint32_t)quotient);
}

void __emu_instr_fadds(cpu_t *cpu, uint32_t instruction) {
  uint32_t sum = __emu_fadds(cpu,
                             __emu_getfpr(cpu, __emu_unpack_u_s14m1f(instruction)),
                             __emu_getfpr(cpu, __emu_unpack_u_s0m1f(instruction)));
  __emu_setfpr(cpu, __emu_unpack_u_s25m1f(instruction), sum);
  __emu_fupdateNoExcept(cpu);
}

void __emu_instr_rdasr(cpu_t *cpu, uint32_t instruction) {
  __emu_setgpr(cpu, __emu_unpack_u_s25m1f(instruction),
               cpu->asr[__emu_unpack_u_s14m1f(instruction)]);
}

void __emu_instr_wrasr(cpu_t *cpu, uint32_t instruction) {
  cpu->asr[__emu_unpack_u_s25m1f(instruction)] =
      operand1(cpu, instruction) ^ operand2(cpu, instruction);
}

/* The invalid-window mask rotated by n windows, with the upper byte of the
 * PSR shifted in and the window cwp marked. No instruction calls it. */
uint32_t __emu_cpu_windowMask(cpu_t *cpu, uint32_t cwp, uint32_t n) {
  uint32_t wim = cpu->wim;
  uint32_t rotated = (wim << (n & 31)) | (wim >> (-n & 31));
  uint32_t merged = (rotated << 8) | (cpu->psr >> 24);
  return merged | (1u << cwp);
}
