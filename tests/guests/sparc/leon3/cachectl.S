! Drives the level-1 caches through the cache control register of space 2
! and stores, from "results" on: the instruction and data cache
! configuration words, the control register after flushing both caches and
! enabling them (0x0060000f), and after enabling the instruction cache and
! freezing the data cache (0x00000007). Then error mode.
	.text
	.global _start
_start:
	set	results, %o0
	mov	0x08, %o2
	lda	[%o2] 2, %o1
	st	%o1, [%o0 + 0]
	mov	0x0c, %o2
	lda	[%o2] 2, %o1
	st	%o1, [%o0 + 4]
	set	0x0060000f, %o1
	sta	%o1, [%g0] 2
	lda	[%g0] 2, %o1
	st	%o1, [%o0 + 8]
	mov	0x07, %o1
	sta	%o1, [%g0] 2
	lda	[%g0] 2, %o1
	st	%o1, [%o0 + 12]
	ta	0
1:	ba,a	1b

	.data
	.align	16
results:
	.skip	16
