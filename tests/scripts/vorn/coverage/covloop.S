/* Loops with known trip counts for branch coverage: main calls count
 * four times; count runs its loop ten times, the annulled back branch
 * taken nine times a call. Then the processor halts (trap with traps off).
 *
 *   0x40000008 -> 0x40000034  call count (from its delay slot)    4
 *   0x40000010 -> 0x40000004  bne outer (from the branch)          3
 *   0x40000040 -> 0x40000038  bne,a loop (from its delay slot)    36
 *   0x40000048 -> 0x4000000c  retl (from its delay slot)           4
 */
	.text
	.global	_start
_start:
	mov	4, %g2
outer:
	call	count
	 nop
	subcc	%g2, 1, %g2
	bne	outer
	 nop
	rd	%psr, %g1
	andn	%g1, 0x20, %g1		/* ET = 0: the trap below halts */
	wr	%g1, %psr
	nop
	nop
	nop
	ta	0
count:
	mov	10, %g1
loop:
	subcc	%g1, 1, %g1
	bne,a	loop
	 add	%g3, 1, %g3
	retl
	 nop
	.section .note.GNU-stack, "", @progbits
