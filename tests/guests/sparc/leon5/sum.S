! Sums 1 to 1000 into result, then idles in "ba,a .".
! 5 instructions, 1000 loop passes of 4, the store: 4006 steps to "done".
	.text
	.global _start
_start:
	sethi	%hi(result), %o0
	or	%o0, %lo(result), %o0
	mov	0, %o1
	mov	1, %o2
	mov	1000, %o3
loop:
	add	%o1, %o2, %o1
	cmp	%o2, %o3
	bne	loop
	 add	%o2, 1, %o2
	st	%o1, [%o0]
done:
	ba,a	done

	.data
	.align	4
result:
	.word	0
