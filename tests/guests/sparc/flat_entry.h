/* The first steps of the SPARC guests compiled for the flat register model,
 * which never take window traps, as an assembler macro.
 *
 * ENTER_FLAT_SUPERVISOR: supervisor mode, PIL 15, the FPU on, traps off,
 * window 0 current and window 1 invalid; %g1 and %g2 are changed. The %wim
 * write takes effect three instructions later. */

	.macro ENTER_FLAT_SUPERVISOR
	rd	%psr, %g1
	andn	%g1, 0x20, %g1		/* ET = 0 */
	or	%g1, 0xf80, %g1		/* PIL = 15, S = 1 */
	set	0x1000, %g2
	or	%g1, %g2, %g1		/* EF = 1 */
	andn	%g1, 0x1f, %g1		/* CWP = 0 */
	wr	%g1, %psr
	mov	2, %g1			/* window 1 invalid */
	wr	%g1, %wim
	.endm
