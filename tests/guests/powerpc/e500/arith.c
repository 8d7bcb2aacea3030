/* Integer arithmetic: additions and subtractions with their carry,
 * overflow and record forms, multiplications and divisions, on operands
 * at the edges of the signed and unsigned ranges. Divisions by zero and
 * 0x80000000 / -1 give undefined results and are left out. */
#include "ops.h"

/* Runs groups of integer instructions on operand pairs picked for the flags they raise: 1 +
   0xffffffff carries out without signed overflow, 0x7fffffff + 1 overflows without a carry, and
   0x80000000 added to itself does both. main hands each pair to the groups in turn; the immediate
   forms, whose second operand is fixed in the instruction, take the first value alone. */
static const unsigned pairs[][2] = {
    {0, 0},
    {1, 0xffffffffu},
    {0x7fffffffu, 1},
    {0x80000000u, 0x80000000u},
    {0xffffffffu, 0xffffffffu},
    {0x12345678u, 0x9abcdef0u},
    {5, 3},
    {0x80000000u, 0xffffffffu},
};
#define NPAIRS (sizeof pairs / sizeof pairs[0])

static void additions(unsigned a, unsigned b) {
  OP_RR("add", 0, a, b);
  OP_RR("add.", 0, a, b);
  OP_RR("addo", 0, a, b);
  OP_RR("addo.", XER_SO, a, b);
  OP_RR("addc", 0, a, b);
  OP_RR("addco.", 0, a, b);
  /* adde adds CA as a third operand, so it runs with the bit set and clear: 0 + 0 gives 1, then 0. */
  OP_RR("adde", XER_CA, a, b);
  OP_RR("adde", 0, a, b);
  OP_RR("addeo.", XER_CA, a, b);
  OP_R("addme", XER_CA, a);
  OP_R("addme", 0, a);
  OP_R("addmeo.", 0, a);
  OP_R("addze", XER_CA, a);
  OP_R("addzeo.", XER_CA, a);
}

/* subf takes its first operand from its second, and a set CA means that no borrow occurred. */
static void subtractions(unsigned a, unsigned b) {
  OP_RR("subf", 0, a, b);
  OP_RR("subf.", 0, a, b);
  OP_RR("subfo.", 0, a, b);
  OP_RR("subfc", 0, a, b);
  OP_RR("subfco.", 0, a, b);
  OP_RR("subfe", XER_CA, a, b);
  OP_RR("subfe", 0, a, b);
  OP_RR("subfeo.", 0, a, b);
  OP_R("subfme", XER_CA, a);
  OP_R("subfmeo.", 0, a);
  OP_R("subfze", XER_CA, a);
  OP_R("subfzeo.", 0, a);
  OP_R("neg", 0, a);
  OP_R("nego.", 0, a);
}

static void products(unsigned a, unsigned b) {
  OP_RR("mullw", 0, a, b);
  OP_RR("mullwo.", 0, a, b);
  OP_RR("mulhw", 0, a, b);
  OP_RR("mulhw.", 0, a, b);
  /* Signedness changes the high word but not the low one: 0xffffffff squared gives 0 from mulhw
     and 0xfffffffe from mulhwu. */
  OP_RR("mulhwu", 0, a, b);
  OP_RR("mulhwu.", 0, a, b);
}

static void quotients(unsigned a, unsigned b) {
  if (b != 0 && !(a == 0x80000000u && b == 0xffffffffu)) {
    OP_RR("divw", 0, a, b);
    OP_RR("divwo.", 0, a, b);
  }
  /* Unsigned, 0x80000000 / 0xffffffff is defined and gives 0, so only a zero divisor is left out
     here. */
  if (b != 0) {
    OP_RR("divwu", 0, a, b);
    OP_RR("divwuo.", 0, a, b);
  }
}

static void immediates(unsigned a) {
  OP_RI("addi", "1", 0, a);
  OP_RI("addi", "-32768", 0, a);
  OP_RI("addis", "0x7fff", 0, a);
  OP_RI("addis", "-1", 0, a);
  OP_RI("addic", "1", 0, a);
  OP_RI("addic", "-1", 0, a);
  OP_RI("addic.", "-1", 0, a);
  OP_RI("subfic", "0", 0, a);
  OP_RI("subfic", "-1", 0, a);
  OP_RI("mulli", "-3", 0, a);
  OP_RI("mulli", "32767", 0, a);
}

int main(void) {
  out_str("arith\n");
  for (unsigned i = 0; i < NPAIRS; i++) {
    additions(pairs[i][0], pairs[i][1]);
    subtractions(pairs[i][0], pairs[i][1]);
    products(pairs[i][0], pairs[i][1]);
    quotients(pairs[i][0], pairs[i][1]);
    quotients(pairs[i][1], pairs[i][0]);
    immediates(pairs[i][0]);
  }
  out_str("arith done\n");
  return 0;
}
