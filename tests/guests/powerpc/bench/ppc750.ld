/* The 750 benchmark guests: the layout of the 750 guests
 * (tests/guests/ppc750/ppc750.ld), with data on pages apart from the code,
 * so that no store lands on a page that holds code, and the start code,
 * with guest_done where the benchmark's debugger stops QEMU, on a page
 * apart from the program (QEMU translates a page with a breakpoint one
 * instruction at a time). */
ENTRY(_start)
SECTIONS
{
  . = 0x00010000;
  .text : {
    *(.text.start)
    . = ALIGN(4096);
    *(.text*)
  }
  .rodata : { *(.rodata*) }
  . = ALIGN(4096);
  .data : { *(.data*) *(.sdata*) }
  .bss : {
    __bss_start = .;
    *(.sbss*) *(.bss*) *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
}
