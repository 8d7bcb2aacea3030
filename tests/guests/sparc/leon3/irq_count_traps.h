/* The trap table trapTable of a guest that counts interrupts: 256 entries
 * of four instructions; the interrupt entries 0x11 to 0x1F all go to the
 * handler, which adds one to irqCount and runs in the window below the
 * flat one. Any other trap runs "ta 0" with traps disabled: error mode,
 * which ends the program. Included by
 * the one file of a program that defines irqCount. */
#ifndef IRQ_COUNT_TRAPS_H
#define IRQ_COUNT_TRAPS_H

__asm__(
    "	.section .text\n"
    "	.align 4096\n"
    "trapTable:\n"
    "	.rept 0x11\n"
    "	ta 0; nop; nop; nop\n"
    "	.endr\n"
    "	.rept 15\n"
    "	b irqHandler; nop; nop; nop\n"
    "	.endr\n"
    "	.rept 256 - 0x20\n"
    "	ta 0; nop; nop; nop\n"
    "	.endr\n"
    "irqHandler:\n"
    "	sethi %hi(irqCount), %l3\n"
    "	ld [%l3 + %lo(irqCount)], %l4\n"
    "	add %l4, 1, %l4\n"
    "	st %l4, [%l3 + %lo(irqCount)]\n"
    "	jmp %l1\n"
    "	 rett %l2\n"
    "	.global trapTable\n");

extern char trapTable[];

#endif
