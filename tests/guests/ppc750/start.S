/* Entry and interrupt entry of the 750 guests.
 *
 * _start clears MSR (a loader may leave MSR[IP] set, which would move the
 * vectors to 0xFFF00000), zeroes .bss, sets up the stack inside the image,
 * calls main and then spins at guest_done.
 *
 * install_vector(v) (C) writes a three-word stub at v: r3 into SPRG0, the
 * vector offset into r3, an absolute branch to vector_common. That saves
 * the volatile registers, LR, CR, CTR and XER on the current stack and
 * calls on_interrupt(v); the C handler may change SRR0 and SRR1 to choose
 * where rfi returns (a program without one gets the weak default here,
 * which returns). Translation is off in the handler: the stack and the
 * image lie where their effective and physical addresses agree. */

#define FRAME 96

	.section .text.start, "ax"
	.global	_start
_start:
	li	%r0, 0
	mtmsr	%r0
	isync
	lis	%r3, __bss_start@ha
	addi	%r3, %r3, __bss_start@l
	lis	%r4, __bss_end@ha
	addi	%r4, %r4, __bss_end@l
1:	cmplw	%r3, %r4
	bge	2f
	stw	%r0, 0(%r3)
	addi	%r3, %r3, 4
	b	1b
2:	lis	%r1, stack_top@ha
	addi	%r1, %r1, stack_top@l
	stwu	%r0, -16(%r1)
	bl	main
	.global	guest_done
guest_done:
	b	guest_done

	.text
	.global	vector_common
	.balign	4
vector_common:
	stwu	%r1, -FRAME(%r1)
	stw	%r0, 12(%r1)
	mfsprg	%r0, 0
	stw	%r0, 8(%r1)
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
	lwz	%r12, 48(%r1)
	lwz	%r11, 44(%r1)
	lwz	%r10, 40(%r1)
	lwz	%r9, 36(%r1)
	lwz	%r8, 32(%r1)
	lwz	%r7, 28(%r1)
	lwz	%r6, 24(%r1)
	lwz	%r5, 20(%r1)
	lwz	%r4, 16(%r1)
	lwz	%r0, 12(%r1)
	lwz	%r3, 8(%r1)
	addi	%r1, %r1, FRAME
	rfi

	.weak	on_interrupt
on_interrupt:
	blr

	.section .bss
	.balign	16
	.space	16384
stack_top:

	.section .note.GNU-stack, "", @progbits
