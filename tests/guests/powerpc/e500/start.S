/* Entry and interrupt vectors of the e500 guests.
 *
 * _start zeroes .bss, sets up the stack inside the image, points IVPR at
 * the vectors and IVOR0 to IVOR15 at their stubs (vector n at offset
 * n * 0x100), calls main and then spins at guest_done.
 *
 * Every stub pushes a frame, saves %r3 and calls on_interrupt(n) through
 * CALL_ON_INTERRUPT (../guest_start.h): interrupts.c's, or the weak default
 * here, which records nothing and returns. */

#include "../guest_start.h"

	.macro VECTOR n
	.org	\n * 0x100
	stwu	%r1, -FRAME(%r1)
	stw	%r3, 8(%r1)
	li	%r3, \n
	b	vector_common
	.endm

	.section .text.vectors, "ax"
	.global	vectors
vectors:
	VECTOR	0
	VECTOR	1
	VECTOR	2
	VECTOR	3
	VECTOR	4
	VECTOR	5
	VECTOR	6
	VECTOR	7
	VECTOR	8
	VECTOR	9
	VECTOR	10
	VECTOR	11
	VECTOR	12
	VECTOR	13
	VECTOR	14
	VECTOR	15

vector_common:
	stw	%r0, 12(%r1)
	CALL_ON_INTERRUPT

	.section .text.start, "ax"
	.global	_start
_start:
	li	%r0, 0
	ZERO_BSS_SET_STACK

	lis	%r3, vectors@ha
	addi	%r3, %r3, vectors@l
	mtspr	63, %r3			/* IVPR */
	.set	n, 0
	.rept	16
	li	%r4, n * 0x100
	mtspr	400 + n, %r4		/* IVORn */
	.set	n, n + 1
	.endr
	isync

	bl	main
	.global	guest_done
guest_done:
	b	guest_done

	.weak	on_interrupt
on_interrupt:
	blr

	GUEST_STACK

	.section .note.GNU-stack, "", @progbits
