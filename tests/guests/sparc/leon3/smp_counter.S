/* Every processor that runs this program adds Iterations to two shared
 * counters, one by compare-and-swap (casa) and one under a spin lock taken
 * with ldstub, then returns to the start code, which halts it. Only
 * registers are used, so the processors may share the one stack the start
 * code sets.
 *
 * The code and the data share pages: main starts the page after the start
 * code (0x40002000), and the page after it holds both tick, which every
 * processor calls in each round, and the counters at its end (0x40003ff0
 * casa counter, 0x40003ff4 locked counter, 0x40003ff8 the lock). So each
 * store of one processor into the counter page drops the pre-decoded code
 * of that page that the others are running. Afterwards both counters hold
 * Iterations times the processor count, and the UART has sent one "." per
 * processor. */
	.set	Iterations, 1000
	.set	AsiSuperData, 0x0b

	.section .text
	.balign	4096
	.global	main
main:
	mov	%o7, %g5			/* calls below use %o7 */
	set	casaCount, %o0
	set	Iterations, %o5
1:	call	tick
	 nop
	ld	[%o0], %o1
2:	add	%o1, 1, %o2
	casa	[%o0] AsiSuperData, %o1, %o2	/* %o2 := old word */
	cmp	%o1, %o2
	bne,a	2b				/* lost the race: retry with */
	 mov	%o2, %o1			/* the value seen */
	subcc	%o5, 1, %o5
	bne	1b
	 nop

	set	spinLock, %o3
	set	lockedCount, %o4
	set	Iterations, %o5
3:	call	tick
	 nop
4:	ldstub	[%o3], %g1
	tst	%g1
	bne	4b
	 nop
	ld	[%o4], %g2
	add	%g2, 1, %g2
	st	%g2, [%o4]
	stbar
	stb	%g0, [%o3]			/* release */
	subcc	%o5, 1, %o5
	bne	3b
	 nop

	/* One "." on the UART for each processor done, under the lock: the
	 * UART's events belong to the first processor. */
	set	0x80000100, %g1
5:	ldstub	[%o3], %g3
	tst	%g3
	bne	5b
	 nop
	ld	[%g1 + 8], %g2
	or	%g2, 3, %g2			/* receiver and transmitter on */
	st	%g2, [%g1 + 8]
6:	ld	[%g1 + 4], %g2
	andcc	%g2, 4, %g0			/* transmitter FIFO empty */
	be	6b
	 nop
	mov	'.', %g2
	st	%g2, [%g1]
	stbar
	stb	%g0, [%o3]
	jmp	%g5 + 8
	 nop

	.org	0x1000
tick:
	retl
	 nop

	.org	0x1ff0
casaCount:
	.word	0
lockedCount:
	.word	0
spinLock:
	.word	0
	.section .note.GNU-stack, "", @progbits
