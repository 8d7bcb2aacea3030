/* Entry of the LEON3 guest programs, which are compiled for the flat
 * register model and so never take window traps: supervisor mode with the
 * FPU on and traps off, a stack below the top of 16 MiB of RAM, then main;
 * on return the processor is halted by a trap taken with traps disabled
 * (error mode). */
#include "../flat_entry.h"

	.section .text.start, "ax"
	.global _start
_start:
	ENTER_FLAT_SUPERVISOR
	nop
	nop
	nop
	set	0x40ffff00, %sp		/* room for the frame main saves above %sp */
	mov	0, %fp
	call	main
	 nop
	ta	0
1:	ba	1b
	 nop
	.section .note.GNU-stack, "", @progbits
