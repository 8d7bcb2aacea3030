/* A processor waiting for GDB to load a program: a loop through the start
 * of RAM, where the program goes, so that the processor has run every
 * word of the program's code. It ends before the program's zeroed data,
 * which a load does not write. */
	.section .text.start, "ax"
	.global _start
_start:
	.rept	270
	nop
	.endr
	ba	_start
	 nop
	.section .note.GNU-stack, "", @progbits
