/* The loop processor 0 runs while GDB has yet to load its program, away
 * from where the programs linked at 0 go. */
	.section .text
	.global _start
_start:
	ba	_start
	 nop
	.section .note.GNU-stack, "", @progbits
