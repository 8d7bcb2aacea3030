/* A weighted sum of a table's rows: a loop over each row's words inside a
 * loop over the rows, whose round after the inner loop is short enough to
 * run in the inner loop's translated block; its compare is the ninth word
 * from the inner loop's head.
 *
 *   unsigned sumRows(const unsigned *table, unsigned rows, unsigned rowBytes)
 *
 * Each row's words are added to the sum, which is then doubled; rows > 0,
 * rowBytes a multiple of 4 above 0. */
	.section .text
	.balign	64
	.global	sumRows
sumRows:
	umul	%o1, %o2, %o1
	add	%o0, %o1, %o1		/* the table's end */
	mov	%o0, %o3		/* the row */
	clr	%o0
1:	clr	%o4
2:	ld	[%o3 + %o4], %o5
	add	%o0, %o5, %o0
	add	%o4, 4, %o4
	cmp	%o4, %o2
	bne	2b
	 nop
	add	%o3, %o2, %o3
	sll	%o0, 1, %o0
	cmp	%o3, %o1
	bne	1b
	 nop
	retl
	 nop
	.section .note.GNU-stack, "", @progbits
