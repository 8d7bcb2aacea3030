/* Processor 0 switches processors 1 to 3 on through the IRQ(A)MP's status
 * register, waits until GDB sets the word "go", then halts processor 2
 * through the controller's error mode register (no trap, no error mode of
 * its own); every processor ends in the loop at "spin". Linked away from 0,
 * as the spin guest is, with its data at 0x00410000. */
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
	set	go, %g4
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

	.section .data
	.align	4
	.global go
go:	.word	0
	.section .note.GNU-stack, "", @progbits
