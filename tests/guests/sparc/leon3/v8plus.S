/* A SPARC V8+ program (popc is a V9 instruction), which the assembler marks
 * SPARC32+: the LEON3 board refuses to load it. */
	.section .text.start, "ax"
	.global _start
_start:
	popc	%g1, %g2
	ta	0
	.section .note.GNU-stack, "", @progbits
