/* Stores where nothing is mapped, with traps disabled as the processor
 * comes out of reset: the data access exception puts the processor in
 * error mode at the store, 0x4000000c, three instructions past the entry. */
	.section .text.start, "ax"
	.global _start
_start:
	sethi	%hi(0x20000000), %g1
	nop
	nop
	st	%g0, [%g1]
	ta	0
	.section .note.GNU-stack, "", @progbits
