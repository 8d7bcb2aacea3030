! Takes three interrupts of the general-purpose timer through the trap
! table: the controller raises level 12, the processor traps to 0x1C and
! acknowledges it, the handler counts. Then the count is printed through
! UART A and the guest ends with "ta 0" while traps are disabled. Any other
! trap reaches an "unimp" with traps disabled: error mode fails the run.
        .section .text.start
        .global _start
traps:
        ba      _start                  ! 0x00 reset
        nop
        nop
        nop
        .rept   0x1B
        unimp   0
        unimp   0
        unimp   0
        unimp   0
        .endr
        sethi   %hi(tick), %l4          ! 0x1C interrupt level 12
        jmp     %l4 + %lo(tick)
        nop
        nop
        .rept   256 - 0x1D
        unimp   0
        unimp   0
        unimp   0
        unimp   0
        .endr

tick:   add     %g6, 1, %g6
        jmp     %l1
        rett    %l2

_start:
        set     traps, %g1
        wr      %g1, %tbr
        wr      %g0, %wim
        nop
        nop
        nop
        mov     0, %g6
        set     0x01F80000, %g1         ! the memory controller
        set     0x6FFE, %g2
        st      %g2, [%g1 + 0x48]       ! unmask interrupt 12 only
        mov     999, %g2
        st      %g2, [%g1 + 0x88]       ! general-purpose timer reload
        mov     7, %g2
        st      %g2, [%g1 + 0x98]       ! reload, load and enable
        rd      %psr, %g2
        andn    %g2, 0xF00, %g2         ! PIL 0
        or      %g2, 0x20, %g2          ! ET
        wr      %g2, %psr
        nop
        nop
        nop
wait:   cmp     %g6, 3
        bl      wait
        nop
        st      %g0, [%g1 + 0x98]       ! stop the timer
        rd      %psr, %g2
        andn    %g2, 0x20, %g2
        wr      %g2, %psr
        nop
        nop
        nop
        add     %g6, '0', %g3
        call    putc
        nop
        set     message, %g2
next:   ldub    [%g2], %g3
        cmp     %g3, 0
        be      drained
        nop
        call    putc
        nop
        ba      next
        add     %g2, 1, %g2
drained:
        ld      [%g1 + 0xE8], %g4
        andcc   %g4, 2, %g0             ! shift register empty
        be      drained
        nop
        ta      0
        nop

! Sends %g3 through UART A once its hold register is empty.
putc:   ld      [%g1 + 0xE8], %g4
        andcc   %g4, 4, %g0
        be      putc
        nop
        retl
        st      %g3, [%g1 + 0xE0]

        .section .rodata
message:
        .asciz  " timer interrupts taken\n"
