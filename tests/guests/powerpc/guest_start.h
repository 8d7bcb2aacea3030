/* The start-up pieces the e500 and 750 guests share, as assembler macros.
 *
 * ZERO_BSS_SET_STACK, with %r0 zero: zeroes .bss (__bss_start to
 * __bss_end, both word aligned) and points %r1 at a first frame below
 * stack_top.
 *
 * CALL_ON_INTERRUPT, in a frame of FRAME bytes at %r1 that already holds
 * %r3 (at 8) and %r0 (at 12) and with the vector's number or offset in
 * %r3: saves the other volatile registers, LR, CR, CTR and XER, calls
 * on_interrupt(%r3), restores them all, pops the frame and returns with
 * rfi (so the C handler may change SRR0 and SRR1 to choose where).
 *
 * GUEST_STACK: the stack in .bss, GUEST_STACK_SIZE bytes (16 KiB unless
 * the build says otherwise), its top at stack_top. */

#define FRAME 96
#ifndef GUEST_STACK_SIZE
#define GUEST_STACK_SIZE 16384
#endif

	.macro ZERO_BSS_SET_STACK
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
	.endm

	.macro CALL_ON_INTERRUPT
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
	.endm

	.macro GUEST_STACK
	.section .bss
	.balign	16
	.space	GUEST_STACK_SIZE
stack_top:
	.endm
