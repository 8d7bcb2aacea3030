/* Trap table, window trap handlers and entry of the signature guests.
 *
 * The guests run with register windows and traps enabled, so this table
 * spills and fills windows (8 windows, one kept invalid) on traps 5 and 6.
 * Every other trap is recorded in sigTrap (count, tt, pc, npc, psr, the
 * FSR when the FPU is enabled and, for the access exceptions 1 and 9 when
 * sigTrapReadsMmu is set, the MMU's fault status and fault address) and the
 * trapping instruction is skipped, so a test sees that its instruction
 * trapped and left its operands unchanged; after an interrupt (0x11 to
 * 0x1f) the interrupted instruction runs. The last eight tt values are kept
 * in sigTrap.ttLog.
 * Trap 0xfe (ta 0x7e) returns to the trapped code in supervisor mode and is
 * not recorded: it is how a test leaves user mode.
 *
 * After main the signature is written to the UART and the processor halts
 * by trapping with traps disabled (error mode). */
#include "../windows.h"
#define PSR_EF 0x1000
#define PSR_S 0x80
#define PSR_PS 0x40
#define PSR_ET 0x20
#define LEAVE_USER_TT 0xfe

	.macro TRAP handler
	rd	%psr, %l0
	sethi	%hi(\handler), %l4
	jmp	%l4 + %lo(\handler)
	 nop
	.endm

	.section .text.traps, "ax"
	.align	4096
	.global	sigTrapTable
sigTrapTable:
	.set	tt, 0
	.rept	256
	.if	tt == 0
	sethi	%hi(_start), %l4
	jmp	%l4 + %lo(_start)
	 nop
	 nop
	.elseif	tt == 5
	TRAP	sigWindowOverflow
	.elseif	tt == 6
	TRAP	sigWindowUnderflow
	.else
	TRAP	sigTrapRecord
	.endif
	.set	tt, tt + 1
	.endr

/* Traps 5 and 6 (../windows.h), each counted in sigWindowTraps with its tt
 * kept beside the count. */
sigWindowOverflow:
	sethi	%hi(sigWindowTraps), %l4
	or	%l4, %lo(sigWindowTraps), %l4
	ld	[%l4], %l5
	add	%l5, 1, %l5
	st	%l5, [%l4]
	rd	%tbr, %l5
	srl	%l5, 4, %l5
	and	%l5, 0xff, %l5
	st	%l5, [%l4 + 8]
	rd	%wim, %l3
	WINDOW_OVERFLOW

sigWindowUnderflow:
	sethi	%hi(sigWindowTraps), %l4
	or	%l4, %lo(sigWindowTraps), %l4
	ld	[%l4 + 4], %l5
	add	%l5, 1, %l5
	st	%l5, [%l4 + 4]
	rd	%tbr, %l5
	srl	%l5, 4, %l5
	and	%l5, 0xff, %l5
	st	%l5, [%l4 + 12]
	rd	%wim, %l3
	WINDOW_UNDERFLOW

/* Any other trap: record it and go on after the trapping instruction. */
sigTrapRecord:
	rd	%tbr, %l3
	srl	%l3, 4, %l3
	and	%l3, 0xff, %l3
	cmp	%l3, LEAVE_USER_TT
	be	1f
	 sethi	%hi(sigTrap), %l4
	or	%l4, %lo(sigTrap), %l4
	ld	[%l4], %l5
	add	%l5, 1, %l5
	st	%l5, [%l4]
	sub	%l5, 1, %l5		/* tt also into ttLog[(count - 1) mod 8] */
	and	%l5, 7, %l5
	sll	%l5, 2, %l5
	add	%l5, 32, %l5
	st	%l3, [%l4 + %l5]
	st	%l3, [%l4 + 4]
	st	%l1, [%l4 + 8]
	st	%l2, [%l4 + 12]
	st	%l0, [%l4 + 16]
	set	PSR_EF, %l5
	andcc	%l0, %l5, %g0
	bne,a	3f
	 st	%fsr, [%l4 + 20]
3:	cmp	%l3, 9			/* data access exception */
	be	4f
	 nop
	cmp	%l3, 1			/* instruction access exception */
	bne	2f
	 nop
4:	sethi	%hi(sigTrapReadsMmu), %l5
	ld	[%l5 + %lo(sigTrapReadsMmu)], %l5
	tst	%l5
	be	2f
	 mov	0x300, %l5
	lda	[%l5] 0x19, %l6		/* MMU fault status, cleared by the read */
	st	%l6, [%l4 + 24]
	mov	0x400, %l5
	lda	[%l5] 0x19, %l6		/* MMU fault address */
	ba	2f
	 st	%l6, [%l4 + 28]
1:	or	%l0, PSR_PS, %l0	/* RETT makes S = PS */
2:	cmp	%l3, 0x11		/* interrupts 0x11..0x1f: run the */
	blu	5f			/* interrupted instruction */
	 cmp	%l3, 0x1f
	bgu	5f
	 nop
	wr	%l0, %psr		/* icc back; ET stays 0, CWP is the trap window */
	nop
	nop
	nop
	jmp	%l1
	 rett	%l2
5:	wr	%l0, %psr
	nop
	nop
	nop
	jmp	%l2
	 rett	%l2 + 4

	.section .text.start, "ax"
	.global	_start
_start:
	set	sigTrapTable, %g1
	wr	%g1, %tbr
	rd	%psr, %g1
	andn	%g1, 0x3f, %g1		/* CWP = 0, ET = 0 */
	set	0xf00 | PSR_S | PSR_EF, %g2	/* PIL = 15 */
	or	%g1, %g2, %g1
	wr	%g1, %psr
	mov	2, %g2			/* window 1 invalid */
	wr	%g2, %wim
	nop
	nop
	nop
	set	sigZero, %g2
	ld	[%g2], %fsr		/* round to nearest, no traps */
#ifdef SIG_LEON2
	set	0x407ffe00, %sp		/* the LEON2 board has 8 MiB of RAM */
#elif defined SIG_ERC32
	set	0x023ffe00, %sp		/* 4 MiB of RAM at 0x02000000 */
#else
	set	0x40fffe00, %sp
#endif
	mov	0, %fp
	or	%g1, PSR_ET, %g1
	wr	%g1, %psr
	nop
	nop
	nop
	call	main
	 nop
	call	sigFlush
	 nop
	rd	%psr, %g1
	andn	%g1, PSR_ET, %g1
	wr	%g1, %psr
	nop
	nop
	nop
	ta	0
1:	ba	1b
	 nop

	.section .data
	.align	4
sigZero:
	.word	0
	.section .note.GNU-stack, "", @progbits
