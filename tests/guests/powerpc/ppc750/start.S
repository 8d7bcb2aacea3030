/* Entry and interrupt entry of the 750 guests.
 *
 * _start clears MSR (a loader may leave MSR[IP] set, which would move the
 * vectors to 0xFFF00000), zeroes .bss, sets up the stack inside the image,
 * calls main and then spins at guest_done.
 *
 * install_vector(v) (C) writes a three-word stub at v: r3 into SPRG0, the
 * vector offset into r3, an absolute branch to vector_common. That pushes
 * a frame, saves r0 and the r3 kept in SPRG0 and calls on_interrupt(v)
 * through CALL_ON_INTERRUPT (../guest_start.h): the program's, or the weak
 * default here, which returns. Translation is off in the handler: the
 * stack and the image lie where their effective and physical addresses
 * agree. */

#include "../guest_start.h"

	.section .text.start, "ax"
	.global	_start
_start:
	li	%r0, 0
	mtmsr	%r0
	isync
	ZERO_BSS_SET_STACK
	bl	main
	.global	guest_done
guest_done:
	b	guest_done

	.text
	.global	vector_common
	.balign	4
vector_common:
	stwu	%r1, -FRAME(%r1)
	stw	%r0, 12(%r1)
	mfsprg	%r0, 0
	stw	%r0, 8(%r1)
	CALL_ON_INTERRUPT

	.weak	on_interrupt
on_interrupt:
	blr

	GUEST_STACK

	.section .note.GNU-stack, "", @progbits
