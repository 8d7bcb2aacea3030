/* Entry and interrupt vectors of the e500 guests.
 *
 * _start zeroes .bss, sets up the stack inside the image, points IVPR at
 * the vectors and IVOR0 to IVOR15 at their stubs (vector n at offset
 * n * 0x100), calls main and then spins at guest_done.
 *
 * Every stub saves the volatile registers, LR, CR, CTR and XER on the
 * current stack and calls on_interrupt(n) (interrupts.c, or the weak
 * default here, which records nothing and returns). The C handler may
 * change SRR0 and SRR1 to choose where rfi returns. */

#define FRAME 96

	.macro VECTOR n
	.org	\n * 0x100
	stwu	%r1, -FRAME(%r1)
	stw	%r3, 8(%r1)
	li	%r3, \n
	b	vector_common
	.endm

	.section .text.vectors, "ax"
	.global	vectors
vectors:
	VECTOR	0
	VECTOR	1
	VECTOR	2
	VECTOR	3
	VECTOR	4
	VECTOR	5
	VECTOR	6
	VECTOR	7
	VECTOR	8
	VECTOR	9
	VECTOR	10
	VECTOR	11
	VECTOR	12
	VECTOR	13
	VECTOR	14
	VECTOR	15

vector_common:
	stw	%r0, 12(%r1)
	stw	%r4, 16(%r1)
	stw	%r5, 20(%r1)
	stw	%r6, 24(%r1)
	stw	%r7, 28(%r1)
	stw	%r8, 32(%r1)
	stw	%r9, 36(%r1)
	stw	%r10, 40(%r1)
	stw	%r11, 44(%r1)
	stw	%r12, 48(%r1)
	mflr	%r0
	stw	%r0, 52(%r1)
	mfcr	%r0
	stw	%r0, 56(%r1)
	mfctr	%r0
	stw	%r0, 60(%r1)
	mfxer	%r0
	stw	%r0, 64(%r1)
	bl	on_interrupt
	lwz	%r0, 64(%r1)
	mtxer	%r0
	lwz	%r0, 60(%r1)
	mtctr	%r0
	lwz	%r0, 56(%r1)
	mtcr	%r0
	lwz	%r0, 52(%r1)
	mtlr	%r0
	lwz	%r0, 12(%r1)
	lwz	%r4, 16(%r1)
	lwz	%r5, 20(%r1)
	lwz	%r6, 24(%r1)
	lwz	%r7, 28(%r1)
	lwz	%r8, 32(%r1)
	lwz	%r9, 36(%r1)
	lwz	%r10, 40(%r1)
	lwz	%r11, 44(%r1)
	lwz	%r12, 48(%r1)
	lwz	%r3, 8(%r1)
	addi	%r1, %r1, FRAME
	rfi

	.section .text.start, "ax"
	.global	_start
_start:
	lis	%r3, __bss_start@ha
	addi	%r3, %r3, __bss_start@l
	lis	%r4, __bss_end@ha
	addi	%r4, %r4, __bss_end@l
	li	%r0, 0
1:	cmplw	%r3, %r4
	bge	2f
	stw	%r0, 0(%r3)
	addi	%r3, %r3, 4
	b	1b
2:	lis	%r1, stack_top@ha
	addi	%r1, %r1, stack_top@l
	stwu	%r0, -16(%r1)

	lis	%r3, vectors@ha
	addi	%r3, %r3, vectors@l
	mtspr	63, %r3			/* IVPR */
	.set	n, 0
	.rept	16
	li	%r4, n * 0x100
	mtspr	400 + n, %r4		/* IVORn */
	.set	n, n + 1
	.endr
	isync

	bl	main
	.global	guest_done
guest_done:
	b	guest_done

	.weak	on_interrupt
on_interrupt:
	blr

	.section .bss
	.balign	16
	.space	16384
stack_top:

	.section .note.GNU-stack, "", @progbits
