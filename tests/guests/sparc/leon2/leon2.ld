/* The LEON2 guests run from RAM at 0x40000000; the trap table follows the
 * start-up code on a 4 KiB boundary. */
ENTRY(_start)
SECTIONS
{
  . = 0x40000000;
  .text : {
    *(.text.start)
    . = ALIGN(4096);
    *(.text.traps)
    *(.text*)
  }
  .rodata : { *(.rodata*) }
  .data : { *(.data*) }
  .bss : { *(.bss*) *(COMMON) }
}
