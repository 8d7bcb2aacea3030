/* Entry of the LEON3 guest programs, which are compiled for the flat
 * register model and so never take window traps: supervisor mode with the
 * FPU on and traps off, a stack below the top of 16 MiB of RAM, then main;
 * on return the processor is halted by a trap taken with traps disabled
 * (error mode). */
	.section .text.start, "ax"
	.global _start
_start:
	rd	%psr, %g1
	andn	%g1, 0x20, %g1		/* ET = 0 */
	or	%g1, 0xf80, %g1		/* PIL = 15, S = 1 */
	set	0x1000, %g2
	or	%g1, %g2, %g1		/* EF = 1 */
	andn	%g1, 0x1f, %g1		/* CWP = 0 */
	wr	%g1, %psr
	mov	2, %g1			/* window 1 invalid */
	wr	%g1, %wim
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
