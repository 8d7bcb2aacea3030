/* Entry, trap table and window trap handlers of the ERC32 guest programs,
 * which run with register windows (8 windows, one kept invalid).
 *
 * _start enters supervisor mode with the FPU on and PIL 15, points %tbr at
 * the trap table, sets up a stack below the top of the 4 MiB of RAM,
 * enables traps and calls main; on return it waits for UART A to drain and
 * halts by trapping with traps disabled (error mode through trap 0x80).
 *
 * Traps 5 and 6 spill and fill one window. Every other trap goes to
 * trapCommon, which makes its window safe to call from, keeps the globals
 * and %y, and calls erc32Trap(tt, pc) in C with traps enabled at PIL 15.
 * Before returning it brings the trapped window back into the registers
 * when the handler's calls spilled it; erc32Trap's result chooses between
 * running the trapped instruction again (0) and going on after it. */
#include "../windows.h"
#define PSR_EF 0x1000
#define PSR_PIL 0xf00
#define PSR_S 0x80
#define PSR_ET 0x20
#define PSR_CWP 0x1f
#define STACK_TOP 0x023fff00
/* trapCommon's frame: the window save area and argument words, then the
 * globals and %y. */
#define FRAME 144
#define SAVED_G 96
#define SAVED_Y 128

	.section .text.traps, "ax"
	.align	4096
	.global	trapTable
trapTable:
	.set	tt, 0
	.rept	256
	.if	tt == 0
	sethi	%hi(_start), %l4
	jmp	%l4 + %lo(_start)
	 nop
	 nop
	.elseif	tt == 5
	sethi	%hi(windowOverflow), %l4
	jmp	%l4 + %lo(windowOverflow)
	 rd	%wim, %l3
	 nop
	.elseif	tt == 6
	sethi	%hi(windowUnderflow), %l4
	jmp	%l4 + %lo(windowUnderflow)
	 rd	%wim, %l3
	 nop
	.else
	rd	%psr, %l0
	sethi	%hi(trapCommon), %l4
	jmp	%l4 + %lo(trapCommon)
	 rd	%tbr, %l3
	.endif
	.set	tt, tt + 1
	.endr

/* Traps 5 and 6, with %wim read in their table entries (../windows.h). */
windowOverflow:
	WINDOW_OVERFLOW

windowUnderflow:
	WINDOW_UNDERFLOW

/* In the trap window: %l0 the PSR, %l1 and %l2 the trapped pc and npc, %l3
 * the TBR, %fp the trapped stack pointer. */
trapCommon:
	srl	%l3, 4, %l3
	and	%l3, 0xff, %l3
	/* When the trap window is the invalid one, its outs are the ins of
	 * the oldest window in the registers: spill that one first. */
	rd	%wim, %l4
	and	%l0, PSR_CWP, %l5
	srl	%l4, %l5, %l6
	andcc	%l6, 1, %g0
	be	1f
	 mov	%g1, %l7
	srl	%l4, 1, %g1
	sll	%l4, NWINDOWS - 1, %l6
	or	%l6, %g1, %g1
	and	%g1, WIM_MASK, %g1
	save
	wr	%g1, %wim
	nop
	nop
	nop
	STORE_WINDOW
	restore
1:	mov	%l7, %g1
	sub	%fp, FRAME, %sp
	andn	%sp, 7, %sp
	st	%g1, [%sp + SAVED_G]
	std	%g2, [%sp + SAVED_G + 8]
	std	%g4, [%sp + SAVED_G + 16]
	std	%g6, [%sp + SAVED_G + 24]
	rd	%y, %l5
	st	%l5, [%sp + SAVED_Y]
	or	%l0, PSR_PIL | PSR_ET, %l5
	wr	%l5, %psr
	nop
	nop
	nop
	mov	%l3, %o0
	call	erc32Trap
	 mov	%l1, %o1
	mov	%o0, %l6
	wr	%l0, %psr		/* traps off, the trapped condition codes */
	nop
	nop
	nop
	ld	[%sp + SAVED_Y], %l5
	wr	%l5, %y
	ld	[%sp + SAVED_G], %g1
	ldd	[%sp + SAVED_G + 8], %g2
	ldd	[%sp + SAVED_G + 16], %g4
	ldd	[%sp + SAVED_G + 24], %g6
	/* RETT needs the trapped window CWP + 1 in the registers. */
	rd	%wim, %l4
	and	%l0, PSR_CWP, %l5
	add	%l5, 1, %l5
	and	%l5, NWINDOWS - 1, %l5
	srl	%l4, %l5, %l3
	andcc	%l3, 1, %g0
	be	2f
	 sll	%l4, 1, %l5
	srl	%l4, NWINDOWS - 1, %l3
	or	%l5, %l3, %l5
	and	%l5, WIM_MASK, %l5
	wr	%l5, %wim
	nop
	nop
	nop
	restore
	LOAD_WINDOW
	save
2:	tst	%l6
	bne	3f
	 nop
	jmp	%l1
	 rett	%l2
3:	jmp	%l2
	 rett	%l2 + 4

	.section .text.start, "ax"
	.global	_start
_start:
	rd	%psr, %g1
	andn	%g1, PSR_ET | PSR_CWP, %g1
	set	PSR_EF | PSR_PIL | PSR_S, %g2
	or	%g1, %g2, %g1
	wr	%g1, %psr
	mov	2, %g2			/* window 1 invalid */
	wr	%g2, %wim
	set	trapTable, %g2
	wr	%g2, %tbr
	nop
	nop
	nop
	set	STACK_TOP, %sp
	mov	0, %fp
	or	%g1, PSR_ET, %g1
	wr	%g1, %psr
	nop
	nop
	nop
	call	main
	 nop
	call	uartFlush
	 nop
	call	erc32Halt
	 mov	0, %o0

	.text
	.align	4
/* erc32Halt(failed): traps off, then "ta 0" (a normal end) or "ta 1". */
	.global	erc32Halt
erc32Halt:
	rd	%psr, %o1
	andn	%o1, PSR_ET, %o1
	wr	%o1, %psr
	nop
	nop
	nop
	tst	%o0
	bne	1f
	 nop
	ta	0
1:	ta	1
2:	ba	2b
	 nop

/* erc32SetPil(pil), erc32EnableTraps(on), erc32ReadPsr(),
 * erc32WritePsr(psr): leaf functions. */
	.global	erc32SetPil
erc32SetPil:
	rd	%psr, %o1
	andn	%o1, PSR_PIL, %o1
	and	%o0, 15, %o0
	sll	%o0, 8, %o0
	wr	%o1, %o0, %psr
	nop
	nop
	retl
	 nop
	.global	erc32EnableTraps
erc32EnableTraps:
	rd	%psr, %o1
	andn	%o1, PSR_ET, %o1
	tst	%o0
	bne,a	1f
	 or	%o1, PSR_ET, %o1
1:	wr	%o1, %psr
	nop
	nop
	retl
	 nop
	.global	erc32ReadPsr
erc32ReadPsr:
	retl
	 rd	%psr, %o0
	.global	erc32WritePsr
erc32WritePsr:
	wr	%o0, %psr
	nop
	nop
	retl
	 nop

	.section .note.GNU-stack, "", @progbits
