/* The e500 benchmark guests: the layout of the e500 guests
 * (tests/guests/e500/e500.ld), with data on pages apart from the code, so
 * that no store lands on a page that holds code, and the start code, with
 * guest_done where the benchmark's debugger stops QEMU, on pages apart from
 * the program (QEMU translates a page with a breakpoint one instruction at
 * a time). */
ENTRY(_start)
SECTIONS
{
  . = 0x00100000;
  .text : {
    *(.text.vectors) *(.text.start)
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
