! Prints a line through UART A of the memory controller, waiting for the
! hold register before each byte and for the shift register at the end,
! then counts one general-purpose timer interrupt by polling the pending
! register and ends with "ta 0" while traps are disabled.
        .section .text.start
        .global _start
_start:
        set     0x01F80000, %g1         ! the memory controller
        set     message, %g2
next:   ldub    [%g2], %g3
        cmp     %g3, 0
        be      drained
        nop
hold:   ld      [%g1 + 0xE8], %g4       ! UART status
        andcc   %g4, 4, %g0             ! hold register empty
        be      hold
        nop
        st      %g3, [%g1 + 0xE0]
        ba      next
        add     %g2, 1, %g2
drained:
        ld      [%g1 + 0xE8], %g4
        andcc   %g4, 2, %g0             ! shift register empty
        be      drained
        nop
        mov     99, %g3
        st      %g3, [%g1 + 0x88]       ! general-purpose timer reload
        mov     6, %g3
        st      %g3, [%g1 + 0x98]       ! load and enable
tick:   ld      [%g1 + 0x44], %g4       ! pending
        set     0x1000, %g5
        andcc   %g4, %g5, %g0           ! interrupt 12
        be      tick
        nop
        set     done, %g2
out:    ldub    [%g2], %g3
        cmp     %g3, 0
        be      end
        nop
wait:   ld      [%g1 + 0xE8], %g4
        andcc   %g4, 4, %g0
        be      wait
        nop
        st      %g3, [%g1 + 0xE0]
        ba      out
        add     %g2, 1, %g2
end:    ta      0
        nop

        .section .rodata
message:
        .asciz  "hello from the ERC32\n"
done:
        .asciz  "timer 12 pending\n"
