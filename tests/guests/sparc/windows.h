/* Register-window traps of the SPARC guests that run with windows (eight,
 * one kept invalid), as assembler macros.
 *
 * STORE_WINDOW and LOAD_WINDOW write and read the current window's locals
 * and ins at %sp.
 *
 * WINDOW_OVERFLOW, the handler of trap 5 in the window the SAVE found
 * invalid (CWP - 1), with %wim in %l3: window CWP - 2, the oldest in the
 * registers, goes to its stack and becomes the invalid one, then the SAVE
 * runs again.
 *
 * WINDOW_UNDERFLOW, the handler of trap 6 in window CWP - 1, with %wim in
 * %l3: window CWP + 1, which the RESTORE found invalid, is read back from
 * the stack of window CWP, window CWP + 2 becomes the invalid one, then
 * the RESTORE runs again. */

#define NWINDOWS 8
#define WIM_MASK ((1 << NWINDOWS) - 1)

	.macro STORE_WINDOW
	std	%l0, [%sp + 0]
	std	%l2, [%sp + 8]
	std	%l4, [%sp + 16]
	std	%l6, [%sp + 24]
	std	%i0, [%sp + 32]
	std	%i2, [%sp + 40]
	std	%i4, [%sp + 48]
	std	%i6, [%sp + 56]
	.endm

	.macro LOAD_WINDOW
	ldd	[%sp + 0], %l0
	ldd	[%sp + 8], %l2
	ldd	[%sp + 16], %l4
	ldd	[%sp + 24], %l6
	ldd	[%sp + 32], %i0
	ldd	[%sp + 40], %i2
	ldd	[%sp + 48], %i4
	ldd	[%sp + 56], %i6
	.endm

	.macro WINDOW_OVERFLOW
	mov	%g1, %l7
	srl	%l3, 1, %g1
	sll	%l3, NWINDOWS - 1, %l4
	or	%l4, %g1, %g1
	and	%g1, WIM_MASK, %g1
	save
	wr	%g1, %wim
	nop
	nop
	nop
	STORE_WINDOW
	restore
	mov	%l7, %g1
	jmp	%l1
	 rett	%l2
	.endm

	.macro WINDOW_UNDERFLOW
	sll	%l3, 1, %l4
	srl	%l3, NWINDOWS - 1, %l5
	or	%l5, %l4, %l5
	and	%l5, WIM_MASK, %l5
	wr	%l5, %wim
	nop
	nop
	nop
	restore
	restore
	LOAD_WINDOW
	save
	save
	jmp	%l1
	 rett	%l2
	.endm
