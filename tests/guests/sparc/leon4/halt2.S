/* Processor 0 switches processors 1 to 3 on through the IRQ(A)MP's status
 * register, waits until GDB sets the word GO, then halts processor 2 through the
 * controller's error mode register (no trap, no error mode of its own);
 * every processor ends in the loop at "spin". Linked away from 0, as the
 * spin guest is. */
#define GO 0x00410000 /* zero RAM */
	.section .text
	.global _start
_start:
	rd	%asr17, %g1
	srl	%g1, 28, %g1
	cmp	%g1, 0
	bne	spin
	 nop
	set	0xFF904010, %g2
	mov	0xe, %g3
	st	%g3, [%g2]
	set	GO, %g4
wait:
	ld	[%g4], %g5
	cmp	%g5, 0
	be	wait
	 nop
	set	0xFF904018, %g2
	mov	4, %g3
	st	%g3, [%g2]
	.global spin
spin:
	ba	spin
	 nop
	.section .note.GNU-stack, "", @progbits
