/* Entry of the SPE guests: MSR[SPE] set before the common start-up, since
 * the compiled code keeps 64-bit values in the registers' upper halves. */
	.section .text.start, "ax"
	.global	spe_start
spe_start:
	mfmsr	%r3
	oris	%r3, %r3, 0x0200	/* MSR[SPE] */
	mtmsr	%r3
	isync
	b	_start

/* The interrupt vectors clear MSR[SPE]; the compiled handler saves the
 * registers' upper halves with SPE stores, so it runs with SPE set again. */
	.text
	.global	on_interrupt
on_interrupt:
	mfmsr	%r0
	oris	%r0, %r0, 0x0200
	mtmsr	%r0
	isync
	b	spe_interrupt

	.section .note.GNU-stack, "", @progbits
