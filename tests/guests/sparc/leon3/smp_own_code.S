/* Every processor that runs this program rewrites a word of the block it
 * runs, once a round past the middle of a loop: first by st, then by swap,
 * then by ldstub. Each processor has a page of code of its own, so that
 * only its own writes change its code; the word is "add %g1, 1, %g1" of
 * the loop body, after the write in the same straight run, and becomes
 * "add %g1, 2, %g1" (st and swap) or "add %g1, 0xff, %g1" (ldstub sets
 * its low byte). The sum over the three loops goes to the word of the
 * processor at 0x40003ff0, and the processor returns to the start code,
 * which halts it. Each word then holds
 *   2 * (Half + 2 * Half) + Half + 0xff * Half = 0x13fd30
 * whether the loops run interpreted or translated, on one host thread or
 * on several. */
	.set	Iterations, 10000
	.set	Half, 5000
	.set	Results, 0x40003ff0

	.section .text
	.balign	4096
	.global	main
main:
	mov	%o7, %g5			/* calls below use %o7 */
	rd	%asr17, %g6
	srl	%g6, 28, %g6			/* the processor index */
	sll	%g6, 12, %g2
	set	own0, %g3
	add	%g3, %g2, %g3
	jmp	%g3
	 mov	0, %g1
done:
	set	Results, %g2
	sll	%g6, 2, %g3
	st	%g1, [%g2 + %g3]
	jmp	%g5 + 8
	 nop

/* A loop of Iterations rounds of %g1 += the word at 5:, which \write
 * (of [%g4], whose old word goes to %g7) rewrites in round Half. */
	.macro	rewrite write
	set	Iterations, %o5
	set	Half, %o4
	set	0x82006002, %g7			/* add %g1, 2, %g1 */
1:	call	3f
	 nop
3:	add	%o7, 5f - 1b, %g4
2:	cmp	%o5, %o4
	bne	5f
	 nop
	\write
5:	add	%g1, 1, %g1
	subcc	%o5, 1, %o5
	bne	2b
	 nop
	.endm

	.irp	n, 0, 1, 2, 3
	.balign	4096
own\n:
	rewrite	"st %g7, [%g4]"
	rewrite	"swap [%g4], %g7"
	rewrite	"ldstub [%g4 + 3], %g7"
	ba	done
	 nop
	.endr
	.balign	4096
	.section .note.GNU-stack, "", @progbits
