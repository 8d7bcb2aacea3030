/* A loop that runs until the debugger ends it, for breakpoints and
 * watchpoints in code that has been translated: each iteration adds 1 to
 * %g1 at "loop" (0x40000018), then to %g2 at "lagging" (0x4000001c), then
 * stores %g1 to "last" (0x40001000) at "store" (0x40000020). Stopped at
 * "lagging", %g1 is %g2 + 1. */
	.section .text.start, "ax"
	.global _start
_start:
	set	0x7fffffff, %g3
	set	last, %g4
	clr	%g1
	clr	%g2
	.global loop
loop:
	add	%g1, 1, %g1
	.global lagging
lagging:
	add	%g2, 1, %g2
	.global store
store:
	st	%g1, [%g4]
	cmp	%g1, %g3
	bne	loop
	 nop
	ta	0

	.data
	.balign	4096
	.global last
last:
	.word	0
	.section .note.GNU-stack, "", @progbits
