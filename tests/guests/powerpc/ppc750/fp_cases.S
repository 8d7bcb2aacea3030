/* fp_exec(in, out): f1, f2, f3 from in[0..2], FPSCR from the low word of
 * in[3]; runs the instruction whose address is in CTR (one word, then a
 * return through the branch after it) with f4 as the target; out[0] = f4,
 * out[1] = the FPSCR after it (mffs), and returns CR. Each entry of
 * fp_ops is one instruction followed by "b fp_back". */
	.text
	.global	fp_exec, fp_ops, fp_unavailable_at
fp_exec:
	lfd	%f1, 0(%r3)
	lfd	%f2, 8(%r3)
	lfd	%f3, 16(%r3)
	lfd	%f0, 24(%r3)
	mtfsf	0xff, %f0
	li	%r0, 0
	mtcr	%r0
	mtctr	%r5
	bctr
fp_back:
	stfd	%f4, 0(%r4)
	mffs	%f0
	stfd	%f0, 8(%r4)
	mfcr	%r3
	blr

#define OP(...) __VA_ARGS__; b fp_back
	.balign	8
fp_ops:
	OP(fadd	%f4, %f1, %f2)		/* 0 */
	OP(fsub	%f4, %f1, %f2)		/* 1 */
	OP(fmul	%f4, %f1, %f3)		/* 2 */
	OP(fdiv	%f4, %f1, %f2)		/* 3 */
	OP(fadds %f4, %f1, %f2)		/* 4 */
	OP(fmuls %f4, %f1, %f3)		/* 5 */
	OP(fdivs %f4, %f1, %f2)		/* 6 */
	OP(fmadd %f4, %f1, %f3, %f2)	/* 7 */
	OP(fmsub %f4, %f1, %f3, %f2)	/* 8 */
	OP(fnmadd %f4, %f1, %f3, %f2)	/* 9 */
	OP(fnmsub %f4, %f1, %f3, %f2)	/* 10 */
	OP(fmadds %f4, %f1, %f3, %f2)	/* 11 */
	OP(frsp	%f4, %f2)		/* 12 */
	OP(fctiw %f4, %f2)		/* 13 */
	OP(fctiwz %f4, %f2)		/* 14 */
	OP(fsel	%f4, %f1, %f3, %f2)	/* 15 */
	OP(fcmpu %cr1, %f1, %f2)	/* 16 */
	OP(fcmpo %cr1, %f1, %f2)	/* 17 */
	OP(fneg	%f4, %f2)		/* 18 */
	OP(fabs	%f4, %f2)		/* 19 */
	OP(fadd. %f4, %f1, %f2)		/* 20 */
	OP(mtfsb1 31)			/* 21 */
	OP(mcrfs %cr1, 1)		/* 22 */
	OP(mtfsfi 7, 3)			/* 23 */
	OP(mtfsb0 0)			/* 24 */
	OP(mtfsb1. 2)			/* 25 */

/* With MSR[FP] clear: the fadd raises the floating-point unavailable
 * interrupt; the handler resumes after it. */
fp_unavailable_at:
	fadd	%f4, %f1, %f2
	blr

	.section .note.GNU-stack, "", @progbits
