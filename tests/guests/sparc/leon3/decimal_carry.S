/* Rounds strings of decimal digits up in their last place, laid out as a
 * compiler lays out the carry of a number-to-text routine: two loops share
 * the compare and branch at "shared", which the first enters in its
 * middle; the backward branch has a store in its delay slot, and the
 * second loop branches back to the shared branch past an inner branch and
 * an annulled branch with a store in its delay slot.
 *
 *   char *roundUp(char *start, char *end, int *exponent, int fixed)
 *
 * The digits from start up to end go up by one in the last place; a carry
 * out of the first digit makes it "1", adds one to *exponent and, unless
 * fixed, appends a "0". The string ends with a zero byte; returns start.
 * Its second loop runs only when the new first digit is above "9", which
 * it never is.
 *
 *   char *roundUpTimes(char *start, char *end, int *exponent, int fixed,
 *                      int times)
 *
 * The same, times times over (times > 0): its second loop is the next
 * round, which goes back through the shared branch with the new end. */
	.section .text
	.balign	64
	.global	roundUp
roundUp:
	save	%sp, -96, %sp
	mov	%i3, %l0		/* fixed */
	mov	%i2, %i3		/* exponent */
	mov	%i1, %i2		/* end */
	mov	%i0, %i5		/* start */
	mov	%i2, %g2
	mov	0x30, %g3
	b	1f
	 mov	0x31, %g4
2:	ldub	[%g2 - 1], %g1
	inc	%g1
	stb	%g1, [%g2 - 1]
	sll	%g1, 0x18, %g1
	sra	%g1, 0x18, %g1
	cmp	%g1, 0x39
	ble	4f
	 add	%g2, -1, %g2
1:	cmp	%i5, %g2
3:	bcs	2b
	 stb	%g3, [%g2]
	stb	%g4, [%g2]
	cmp	%l0, 0
	ld	[%i3], %g1
	inc	%g1
	bne	5f
	 st	%g1, [%i3]
	cmp	%i5, %i2
	bcs,a	6f
	 stb	%g3, [%i2]
6:	inc	%i2
5:	ldub	[%g2], %g1
	sll	%g1, 0x18, %g1
	sra	%g1, 0x18, %g1
	cmp	%g1, 0x39
	bg	3b
	 cmp	%i5, %g2
4:	clrb	[%i2]
	ret
	 restore %g0, %i5, %o0

	.balign	64
	.global	roundUpTimes
roundUpTimes:
	save	%sp, -96, %sp
	mov	%i4, %l1		/* times */
	mov	%i3, %l0		/* fixed */
	mov	%i2, %i3		/* exponent */
	mov	%i1, %i2		/* end */
	mov	%i0, %i5		/* start */
	mov	%i2, %g2
	mov	0x30, %g3
	b	1f
	 mov	0x31, %g4
2:	ldub	[%g2 - 1], %g1
	inc	%g1
	stb	%g1, [%g2 - 1]
	sll	%g1, 0x18, %g1
	sra	%g1, 0x18, %g1
	cmp	%g1, 0x39
	ble	5f
	 add	%g2, -1, %g2
1:	cmp	%i5, %g2
3:	bcs	2b
	 stb	%g3, [%g2]
	stb	%g4, [%g2]
	cmp	%l0, 0
	ld	[%i3], %g1
	inc	%g1
	bne	5f
	 st	%g1, [%i3]
	cmp	%i5, %i2
	bcs,a	6f
	 stb	%g3, [%i2]
6:	inc	%i2
5:	subcc	%l1, 1, %l1
	mov	%i2, %g2
	bg	3b
	 cmp	%i5, %g2
	clrb	[%i2]
	ret
	 restore %g0, %i5, %o0
	.section .note.GNU-stack, "", @progbits
