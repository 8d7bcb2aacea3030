/* The problem-state cases of the vectors guest and the system-call stub of
 * the high vectors.
 *
 * run_user(msr, at) saves r1 and LR, then enters the code at `at` with
 * the MSR given by rfi; the handler ends the case by returning to
 * back_from_user in supervisor state, which restores them and returns. */
	.text
	.global	run_user, back_from_user
run_user:
	lis	%r5, saved@ha
	addi	%r5, %r5, saved@l
	stw	%r1, 0(%r5)
	mflr	%r0
	stw	%r0, 4(%r5)
	mtsrr1	%r3
	mtsrr0	%r4
	rfi
back_from_user:
	lis	%r5, saved@ha
	addi	%r5, %r5, saved@l
	lwz	%r1, 0(%r5)
	lwz	%r0, 4(%r5)
	mtlr	%r0
	blr

/* At 0xFFF00C00: the vector's address into r3, then the common entry. */
	.section .rom.vectors, "ax"
	.org	0xC00
	mtsprg	0, %r3
	lis	%r3, 0xFFF0
	ori	%r3, %r3, 0x0C00
	ba	vector_common

	.section .bss
	.balign	8
saved:
	.space	8

	.section .note.GNU-stack, "", @progbits
