! The LEON3's own registers as a program sees them, stored from "results"
! on, one word each; then error mode ("ta 0" with traps disabled).
!   0 %asr17                         7 umac's result (2^40 - 1 + 6 wraps)
!   1 ASI 2 0x08, 2 ASI 2 0x0C       8 %asr18, 9 %y after umac
!   3 ASI 2 0x00 after writing 0xF  10 smac's result (0 + -1 x 3)
!   4 ASI 2 0x04                    11 %y after smac
!   5 %asr17 after "wr 0x5a"        12 casa's old word, 13 the new one
!   6 %psr after a PSR write encoded with rd = 5
!  14 %asr19 after "wr 0x33", which powered the processor down until the
!     timer's interrupt; 15 the interrupt handler's mark (1)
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
	wr	%g0, 0x5a, %asr17
	rd	%asr17, %o1
	st	%o1, [%o0 + 20]
	! wr %g1, 0, %psr with rd = 5: PIL 15, EF and S, traps still off.
	set	0x1f80, %g1
	.word	0x8b886000
	nop
	nop
	nop
	rd	%psr, %o1
	st	%o1, [%o0 + 24]
	! umac: the accumulator 2^40 - 1 plus 2 x 3 wraps to 5.
	set	0xffffffff, %g1
	wr	%g1, %asr18
	wr	%g0, 0xff, %y
	mov	2, %g2
	mov	3, %g3
	nop
	nop
	umac	%g2, %g3, %o1
	st	%o1, [%o0 + 28]
	rd	%asr18, %o1
	st	%o1, [%o0 + 32]
	rd	%y, %o1
	st	%o1, [%o0 + 36]
	! smac: 0 + (-1) x 3 = -3 in 40 bits.
	wr	%g0, %asr18
	wr	%g0, 0, %y
	set	0xffff, %g2
	nop
	nop
	smac	%g2, %g3, %o1
	st	%o1, [%o0 + 40]
	rd	%y, %o1
	st	%o1, [%o0 + 44]
	! casa: the word is 7, so 9 replaces it and 7 comes back.
	set	word, %o2
	mov	7, %g2
	mov	9, %g3
	casa	[%o2] 0xa, %g2, %g3
	st	%g3, [%o0 + 48]
	ld	[%o2], %o1
	st	%o1, [%o0 + 52]
	! Power-down: a one-shot GPTIMER timer 1 interrupt (level 6, through
	! the IRQMP) after 100 microseconds, traps on, then %asr19.
	set	trap_table, %g1
	wr	%g1, %tbr
	set	0x80000240, %g1
	mov	0x40, %g2
	st	%g2, [%g1]
	set	0x80000300, %g1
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
	wr	%g0, 0x33, %asr19
	nop
	rd	%asr19, %o1
	st	%o1, [%o0 + 56]
	set	woke, %g1
	ld	[%g1], %o1
	st	%o1, [%o0 + 60]
	rd	%psr, %g1
	andn	%g1, 0x20, %g1
	wr	%g1, %psr
	nop
	nop
	nop
	ta	0
1:	ba,a	1b

	! The trap table: only interrupt level 6 (tt 0x16) is expected. Its
	! handler marks "woke", stops the timer and returns to the
	! instruction after the power-down.
	.section .traps, "ax"
trap_table:
	.skip	0x160
	set	woke, %l4
	mov	1, %l5
	st	%l5, [%l4]
	set	0x80000318, %l4
	st	%g0, [%l4]
	jmp	%l1
	 rett	%l2

	.data
	.align	4
woke:
	.word	0
	.align	8
word:
	.word	7
	.align	16
results:
	.skip	64
