/* Jumps to 0x20000000, where nothing is mapped, with traps disabled: the
 * instruction access exception puts the processor in error mode there. */
	.section .text.start, "ax"
	.global _start
_start:
	sethi	%hi(0x20000000), %g1
	jmp	%g1
	 nop
	ta	0
	.section .note.GNU-stack, "", @progbits
