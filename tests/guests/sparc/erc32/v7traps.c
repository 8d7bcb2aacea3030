/* The traps of the V7 instruction set on the ERC32. Each word that V7
 * lacks (the V8 multiply and divide instructions with their cc and
 * immediate forms, flush, casa, umac, smac, rd %asr17) and unimp take
 * illegal_instruction (2) with %l1 at the word; a quad FPop takes
 * fp_disabled (4) with PSR.EF clear, fp_exception (8) with FSR.ftt 3
 * (unimplemented_FPop) with EF set. A wr %psr that enables traps, or
 * lowers the interrupt level, with an interrupt pending above the new
 * level takes it before the next instruction; one whose CWP names no
 * window (8 and above) keeps its low three bits without a trap. A trap at
 * any depth of calls, with a handler that calls deeper still, returns with
 * every window intact.
 *
 * The words lie in the data section, each followed by a return, and are
 * called as functions: the image's code holds V7 words alone. */
#include "erc32_regs.h"
#include "leon3_uart.h"

#define F3(op, rd, op3, rs1, i, low)                                          \
  (((op) << 30) | ((rd) << 25) | ((op3) << 19) | ((rs1) << 14) | ((i) << 13) | \
   (low))
#define STR(x) #x
#define XSTR(x) STR(x)
/* name: the word, then "retl; nop". */
#define WORD(name, word)                                                       \
  #name ":\n\t.word " XSTR(word) "\n\tretl\n\tnop\n\t"

/* rs1 %o0 (8), rs2 %o1 (9) or the immediate 5, rd %g0. */
#define RR(op, op3) F3(op, 0, op3, 8, 0, 9)
#define RI(op, op3) F3(op, 0, op3, 8, 1, 5)

__asm__(".section .data\n\t.align 4\n\t"
        WORD(umulRr, RR(2, 0x0a)) WORD(umulRi, RI(2, 0x0a))
        WORD(umulccRr, RR(2, 0x1a)) WORD(umulccRi, RI(2, 0x1a))
        WORD(smulRr, RR(2, 0x0b)) WORD(smulRi, RI(2, 0x0b))
        WORD(smulccRr, RR(2, 0x1b)) WORD(smulccRi, RI(2, 0x1b))
        WORD(udivRr, RR(2, 0x0e)) WORD(udivRi, RI(2, 0x0e))
        WORD(udivccRr, RR(2, 0x1e)) WORD(udivccRi, RI(2, 0x1e))
        WORD(sdivRr, RR(2, 0x0f)) WORD(sdivRi, RI(2, 0x0f))
        WORD(sdivccRr, RR(2, 0x1f)) WORD(sdivccRi, RI(2, 0x1f))
        WORD(flushRr, RR(2, 0x3b)) WORD(flushRi, RI(2, 0x3b))
        /* casa [%o0] 0x0b, %o1, %g0 */
        WORD(casaWord, F3(3, 0, 0x3c, 8, 0, (0x0b << 5) | 9))
        WORD(umacRr, RR(2, 0x3e)) WORD(umacRi, RI(2, 0x3e))
        WORD(smacRr, RR(2, 0x3f)) WORD(smacRi, RI(2, 0x3f))
        /* rd %asr17, %g0 */
        WORD(rdasr17, F3(2, 0, 0x28, 17, 0, 0))
        WORD(unimpWord, 0)
        /* faddq %f0, %f4, %f8; fsqrtq %f4, %f8 */
        WORD(faddqWord, F3(2, 8, 0x34, 0, 0, (0x43 << 5) | 4))
        WORD(fsqrtqWord, F3(2, 8, 0x34, 0, 0, (0x2b << 5) | 4))
        ".text");

/* wrpsrTakes(psr): writes the PSR and returns the address of the
 * instruction after the write. */
__asm__("\t.text\n\t.align 4\nwrpsrTakes:\n\t"
        "wr %o0, %psr\nwrpsrNext:\n\t"
        "nop\n\tnop\n\tnop\n\t"
        "sethi %hi(wrpsrNext), %o0\n\t"
        "retl\n\t"
        " or %o0, %lo(wrpsrNext), %o0\n");
unsigned wrpsrTakes(unsigned psr);

/* wrpsrCwpHigh(bits): writes the PSR with bits (8, 16 or 24) set in CWP,
 * which name no window, and returns the PSR's changed bits. */
__asm__("\t.text\n\t.align 4\nwrpsrCwpHigh:\n\t"
        "rd %psr, %o1\n\t"
        "or %o1, %o0, %o2\n\t"
        "wr %o2, %psr\n\t"
        "nop\n\tnop\n\tnop\n\t"
        "rd %psr, %o2\n\t"
        "retl\n\t"
        " xor %o1, %o2, %o0\n");
unsigned wrpsrCwpHigh(unsigned bits);

typedef void Word(void);
extern Word umulRr, umulRi, umulccRr, umulccRi, smulRr, smulRi, smulccRr,
    smulccRi, udivRr, udivRi, udivccRr, udivccRi, sdivRr, sdivRi, sdivccRr,
    sdivccRi, flushRr, flushRi, casaWord, umacRr, umacRi, smacRr, smacRi,
    rdasr17, unimpWord, faddqWord, fsqrtqWord;

static const struct {
  const char *name;
  Word *word;
} illegal[] = {
    {"umul_rr", umulRr},     {"umul_ri", umulRi},     {"umulcc_rr", umulccRr},
    {"umulcc_ri", umulccRi}, {"smul_rr", smulRr},     {"smul_ri", smulRi},
    {"smulcc_rr", smulccRr}, {"smulcc_ri", smulccRi}, {"udiv_rr", udivRr},
    {"udiv_ri", udivRi},     {"udivcc_rr", udivccRr}, {"udivcc_ri", udivccRi},
    {"sdiv_rr", sdivRr},     {"sdiv_ri", sdivRi},     {"sdivcc_rr", sdivccRr},
    {"sdivcc_ri", sdivccRi}, {"flush_rr", flushRr},   {"flush_ri", flushRi},
    {"casa", casaWord},      {"umac_rr", umacRr},     {"umac_ri", umacRi},
    {"smac_rr", smacRr},     {"smac_ri", smacRi},     {"rd_asr17", rdasr17},
    {"unimp", unimpWord},
};

static volatile unsigned trapCount, trapTt, trapPc, trapFsr;

/* Calls through these pointers stay calls, one window each. */
static unsigned dive(unsigned depth, Word *word);
static unsigned (*volatile diveAgain)(unsigned, Word *) = dive;
static volatile unsigned handlerDepth;

int erc32Trap(unsigned tt, unsigned pc) {
  ++trapCount;
  trapTt = tt;
  trapPc = pc;
  if (handlerDepth) /* spills every window, the trapped one too */
    diveAgain(handlerDepth, 0);
  if (tt == 8) {
    unsigned fsr;
    __asm__ volatile("st %%fsr, %0" : "=m"(fsr));
    trapFsr = fsr;
  }
  return tt >= 0x11 && tt <= 0x1f ? 0 : 1; /* interrupts retry */
}

static void putHex2(unsigned v) {
  uartPutc("0123456789abcdef"[(v >> 4) & 15]);
  uartPutc("0123456789abcdef"[v & 15]);
}

static void putDec(unsigned v) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  while (n)
    uartPutc(digits[--n]);
}

/* "name tt=xx n=d pc=<where>": where is "word" when the trap's %l1 is at
 * the word, else the address. */
static void report(const char *name, unsigned at, const char *atName) {
  uartPuts(name);
  uartPuts(" tt=");
  putHex2(trapTt);
  uartPuts(" n=");
  putDec(trapCount);
  if (trapCount) {
    uartPuts(" pc=");
    if (trapPc == at)
      uartPuts(atName);
    else
      uartPutHex(trapPc);
  }
  trapCount = trapTt = trapPc = 0;
}

/* 1 + the sum of 7k + 1 for k = 1 .. depth, with the word run at the
 * bottom, depth windows below the caller. */
static unsigned dive(unsigned depth, Word *word) {
  if (depth == 0) {
    if (word)
      word();
    return 1;
  }
  unsigned local = depth * 7 + 1;
  return diveAgain(depth - 1, word) + local;
}

static void run(const char *name, Word *word) {
  trapCount = trapTt = trapPc = 0;
  word();
  report(name, (unsigned)word, "word");
}

/* The forced interrupt 10 pending, held off by traps off (trapsOn 0) or
 * by PIL 15; wr %psr then writes PIL pil and ET et. */
static void wrpsrCase(const char *name, int trapsOn, unsigned pil,
                      unsigned et) {
  trapCount = trapTt = trapPc = 0;
  erc32SetPil(15);
  erc32EnableTraps(trapsOn);
  MEC_REG(MEC_IRQFORCE) = 1u << 10;
  unsigned psr = erc32ReadPsr();
  psr = (psr & ~0xf20u) | (pil << 8) | (et ? ERC32_PSR_ET : 0);
  unsigned next = wrpsrTakes(psr);
  MEC_REG(MEC_IRQFORCE) = 0;
  erc32EnableTraps(1);
  erc32SetPil(15);
  report(name, next, "next");
  uartPutc('\n');
}

int main(void) {
  for (unsigned i = 0; i < sizeof illegal / sizeof illegal[0]; ++i) {
    run(illegal[i].name, illegal[i].word);
    uartPutc('\n');
  }

  unsigned psr = erc32ReadPsr();
  erc32WritePsr(psr & ~ERC32_PSR_EF);
  run("faddq_disabled", faddqWord);
  uartPutc('\n');
  run("fsqrtq_disabled", fsqrtqWord);
  uartPutc('\n');
  erc32WritePsr(psr | ERC32_PSR_EF);
  trapFsr = 0;
  run("faddq", faddqWord);
  uartPuts(" ftt=");
  putDec((trapFsr >> 14) & 7);
  uartPutc('\n');
  trapFsr = 0;
  run("fsqrtq", fsqrtqWord);
  uartPuts(" ftt=");
  putDec((trapFsr >> 14) & 7);
  uartPutc('\n');

  /* unimp at each depth of calls, the handler calling 10 deep: the trap
   * window is at times the invalid one, and the trapped window is spilled
   * before the return. */
  handlerDepth = 10;
  for (unsigned depth = 0; depth <= 8; ++depth) {
    trapCount = trapTt = trapPc = 0;
    unsigned sum = dive(depth, unimpWord);
    uartPuts("unimp_depth_");
    putDec(depth);
    uartPuts(" sum=");
    putDec(sum);
    report("", (unsigned)unimpWord, "word");
    uartPutc('\n');
  }
  handlerDepth = 0;

  /* CWP 8 and above: the low three bits are kept, the window stays. */
  for (unsigned bits = 8; bits < 32; bits += 8) {
    trapCount = trapTt = trapPc = 0;
    unsigned changed = wrpsrCwpHigh(bits);
    uartPuts("wrpsr_cwp_plus_");
    putDec(bits);
    uartPuts(" changed=");
    uartPutHex(changed);
    report("", 0, "");
    uartPutc('\n');
  }

  MEC_REG(MEC_IRQMASK) = 0x7ffeu & ~(1u << 10);
  wrpsrCase("wrpsr_enables_traps", 0, 0, 1);
  wrpsrCase("wrpsr_enables_traps_pil_9", 0, 9, 1);
  wrpsrCase("wrpsr_lowers_pil", 1, 0, 1);
  wrpsrCase("wrpsr_pil_at_level", 1, 10, 1);
  wrpsrCase("wrpsr_traps_off", 0, 0, 0);
  MEC_REG(MEC_IRQMASK) = 0x7ffeu;
  return 0;
}
