/* A processor waiting for GDB to load a program: a loop in RAM above any
 * guest's code. */
	.section .text.start, "ax"
	.global _start
_start:
	ba	_start
	 nop
	.section .note.GNU-stack, "", @progbits
