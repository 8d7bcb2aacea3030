/* Entry of the LEON4 guest programs, compiled for the flat register model:
 * supervisor mode with the FPU on and traps off, a stack of 64 KiB per
 * processor below 8 MiB, chosen by the index in %asr17. Processor 0 runs
 * main, waits for the UART to send its last character and halts by a trap
 * taken with traps disabled (error mode). Every other processor runs
 * secondary(index), then powers down for good. */
#include "../flat_entry.h"

	.section .text.start, "ax"
	.global _start
_start:
	ENTER_FLAT_SUPERVISOR
	nop
	nop
	nop
	rd	%asr17, %g2
	srl	%g2, 28, %g2		/* the processor's index */
	sll	%g2, 16, %g3
	set	0x007fff00, %sp		/* room for the frame main saves above %sp */
	sub	%sp, %g3, %sp
	mov	0, %fp
	tst	%g2
	bne	2f
	 nop
	call	main
	 nop
	call	uartFlush
	 nop
	ta	0
1:	ba	1b
	 nop
2:	call	secondary
	 mov	%g2, %o0
3:	wr	%g0, %asr19		/* power down */
	ba	3b
	 nop

/* The default for programs that start no other processor. */
	.weak	secondary
secondary:
	retl
	 nop
	.section .note.GNU-stack, "", @progbits
