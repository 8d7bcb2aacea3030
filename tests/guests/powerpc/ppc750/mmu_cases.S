/* The instructions whose interrupts the mmu guest takes, each at a label
 * the program compares SRR0 with. */
	.text
	.global	do_sc, do_illegal, illegal_at, do_trap, trap_at
	.global	do_user_priv, user_fault
do_sc:
	sc
	blr

do_illegal:
illegal_at:
	.long	0
	blr

do_trap:
trap_at:
	tw	31, %r0, %r0
	blr

/* Enters problem state at user_fault, whose move from SPRG0 is
 * privileged; the handler returns to supervisor state after it. */
do_user_priv:
	mfmsr	%r4
	ori	%r4, %r4, 0x4000
	mtsrr1	%r4
	lis	%r5, user_fault@ha
	addi	%r5, %r5, user_fault@l
	mtsrr0	%r5
	rfi
user_fault:
	mfsprg	%r3, 0
	blr

	.section .note.GNU-stack, "", @progbits
