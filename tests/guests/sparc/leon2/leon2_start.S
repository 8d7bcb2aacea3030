/* Entry and trap table of the LEON2 guest programs, which are compiled for
 * the flat register model and so never take window traps. _start enters
 * supervisor mode with the FPU on, traps off and PIL 15, points %tbr at the
 * trap table, sets up a stack below the top of the 8 MiB of RAM and calls
 * main; on return it turns traps off and halts the processor by a trap
 * taken with traps disabled (error mode through trap 0x80).
 *
 * Every trap goes to trapCommon, which calls leon2Trap(tt) in C on a frame
 * below the interrupted stack, keeping the globals and %y. leon2Trap
 * returns 0 to retry the trapped instruction (interrupts) or 1 to go on
 * after it (software traps, a skipped faulting instruction). */
#include "../flat_entry.h"

	.section .text.start, "ax"
	.global _start
_start:
	ENTER_FLAT_SUPERVISOR
	set	trapTable, %g1
	wr	%g1, %tbr
	nop
	nop
	set	0x407fff00, %sp		/* room for the frame main saves above %sp */
	mov	0, %fp
	call	main
	 nop
	.global	leon2Halt
leon2Halt:
	rd	%psr, %g1
	andn	%g1, 0x20, %g1		/* ET = 0 */
	wr	%g1, %psr
	nop
	nop
	nop
	ta	0
1:	ba	1b
	 nop

/* leon2SetPil(pil) and leon2EnableTraps(on), leaf functions. */
	.text
	.global	leon2SetPil
leon2SetPil:
	rd	%psr, %o1
	andn	%o1, 0xf00, %o1
	and	%o0, 15, %o0
	sll	%o0, 8, %o0
	wr	%o1, %o0, %psr
	nop
	nop
	retl
	 nop
	.global	leon2EnableTraps
leon2EnableTraps:
	rd	%psr, %o1
	andn	%o1, 0x20, %o1
	tst	%o0
	bne,a	1f
	 or	%o1, 0x20, %o1
1:	wr	%o1, %psr
	nop
	nop
	retl
	 nop

	.section .text.traps, "ax"
	.global	trapTable
trapTable:
	.rept	256
	rd	%psr, %l0
	sethi	%hi(trapCommon), %l4
	jmp	%l4 + %lo(trapCommon)
	 rd	%tbr, %l3
	.endr

/* In the trap window: %l0 the PSR, %l1 and %l2 the trapped pc and npc, %l3
 * the TBR, %fp the interrupted stack pointer. The flat C code keeps the
 * locals and ins it uses. */
trapCommon:
	srl	%l3, 4, %l3
	and	%l3, 0xff, %o0
	sub	%fp, 160, %sp
	andn	%sp, 7, %sp
	st	%g1, [%sp + 96]
	std	%g2, [%sp + 104]
	std	%g4, [%sp + 112]
	st	%g6, [%sp + 120]
	st	%g7, [%sp + 124]
	rd	%y, %l5
	call	leon2Trap
	 st	%l5, [%sp + 128]
	mov	%o0, %l6
	ld	[%sp + 128], %l5
	wr	%l5, %y
	ld	[%sp + 96], %g1
	ldd	[%sp + 104], %g2
	ldd	[%sp + 112], %g4
	ld	[%sp + 120], %g6
	ld	[%sp + 124], %g7
	tst	%l6
	bne	1f
	 wr	%l0, %psr		/* the trapped condition codes back */
	nop
	nop
	nop
	jmp	%l1
	 rett	%l2
1:	nop
	nop
	nop
	jmp	%l2
	 rett	%l2 + 4

	.section .note.GNU-stack, "", @progbits
