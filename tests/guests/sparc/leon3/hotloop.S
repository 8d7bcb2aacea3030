/* A loop that runs until the debugger ends it, for breakpoints and
 * watchpoints in code that has been translated: "spin", called over and
 * over (so that it becomes hot and is translated with its loop), runs 1000
 * iterations, each adding 1 to %g1 at "loop" (0x40000030), then to %g2 at
 * "lagging" (0x40000034), then storing %g1 to "last" (0x40001000) at
 * "store" (0x40000038). Stopped at "lagging", %g1 is %g2 + 1. The guest
 * ends once the word "done" (0x40001004) is not zero. */
	.section .text.start, "ax"
	.global _start
_start:
	set	last, %g4
	clr	%g1
	clr	%g2
1:	call	spin
	 nop
	ld	[%g4 + 4], %g5
	tst	%g5
	be	1b
	 nop
	ta	0

	.global spin
spin:
	mov	1000, %g3
	.global loop
loop:
	add	%g1, 1, %g1
	.global lagging
lagging:
	add	%g2, 1, %g2
	.global store
store:
	st	%g1, [%g4]
	subcc	%g3, 1, %g3
	bne	loop
	 nop
	retl
	 nop

	.data
	.balign	4096
	.global last
last:
	.word	0
	.global done
done:
	.word	0
	.section .note.GNU-stack, "", @progbits
