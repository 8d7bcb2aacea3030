! The LEON4's own registers as a program on processor 0 sees them, stored
! from "results" on, one word each; then error mode ("ta 0" with traps
! disabled). The interrupt controller is at 0xFF904000 and the timer unit
! at 0xFF908000, as on the GR740.
!   0 %asr17                         5 %asr22 (the counter's high part)
!   1 ASI 2 0x08, 2 ASI 2 0x0C       6 %asr23 two instructions after
!   3 ASI 2 0x00 after writing 0xF     a first read, less that read
!   4 ASI 2 0x04                     7 %asr19 after "wr 0x33", which
!                                      powered the processor down
!   8 1 when the counter advanced by the timer's whole 5000-cycle period
!     across the power-down
!   9 the interrupt handler's mark (1): the timer's interrupt woke it
	.text
	.global _start
_start:
	set	results, %o0
	rd	%asr17, %o1
	st	%o1, [%o0 + 0]
	mov	0x08, %o2
	lda	[%o2] 2, %o1
	st	%o1, [%o0 + 4]
	mov	0x0c, %o2
	lda	[%o2] 2, %o1
	st	%o1, [%o0 + 8]
	mov	0x0f, %o1
	sta	%o1, [%g0] 2
	lda	[%g0] 2, %o1
	st	%o1, [%o0 + 12]
	mov	0x04, %o2
	lda	[%o2] 2, %o1
	st	%o1, [%o0 + 16]
	rd	%asr22, %o1
	st	%o1, [%o0 + 20]
	rd	%asr23, %o1
	nop
	rd	%asr23, %o2
	sub	%o2, %o1, %o1
	st	%o1, [%o0 + 24]
	! Power-down: a one-shot timer 1 interrupt after 100 scaled ticks of
	! 50 cycles, unmasked at the interrupt controller for the line the
	! timer unit reports; traps on, then %asr19.
	set	trap_table, %g1
	wr	%g1, %tbr
	set	0xff908000, %g1
	ld	[%g1 + 8], %g2
	srl	%g2, 3, %g2
	and	%g2, 0x1f, %g2
	mov	1, %g3
	sll	%g3, %g2, %g3
	set	0xff904040, %g4
	st	%g3, [%g4]
	mov	49, %g2
	st	%g2, [%g1 + 4]
	st	%g2, [%g1]
	mov	99, %g2
	st	%g2, [%g1 + 0x14]
	mov	0xd, %g2
	st	%g2, [%g1 + 0x18]
	rd	%psr, %g1
	andn	%g1, 0xf00, %g1
	or	%g1, 0x20, %g1
	wr	%g1, %psr
	nop
	nop
	nop
	rd	%asr23, %g5
	wr	%g0, 0x33, %asr19
	rd	%asr23, %g6
	rd	%asr19, %o1
	st	%o1, [%o0 + 28]
	sub	%g6, %g5, %g6
	set	5000, %g7
	cmp	%g6, %g7
	bgeu	1f
	 mov	1, %o1
	mov	0, %o1
1:	st	%o1, [%o0 + 32]
	set	woke, %g1
	ld	[%g1], %o1
	st	%o1, [%o0 + 36]
	rd	%psr, %g1
	andn	%g1, 0x20, %g1
	wr	%g1, %psr
	nop
	nop
	nop
	ta	0
1:	ba,a	1b

	! The trap table: every interrupt level (tt 0x11 to 0x1F) goes to one
	! handler, which marks "woke", stops the timer and returns to the
	! instruction after the power-down.
	.section .traps, "ax"
trap_table:
	.skip	0x110
	.rept	15
	sethi	%hi(wake), %l4
	jmp	%l4 + %lo(wake)
	 nop
	nop
	.endr
wake:
	set	woke, %l4
	mov	1, %l5
	st	%l5, [%l4]
	set	0xff908018, %l4
	st	%g0, [%l4]
	jmp	%l1
	 rett	%l2

	.data
	.align	4
woke:
	.word	0
	.align	16
results:
	.skip	48
