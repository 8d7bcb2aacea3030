/* As bench.ld, but the data follow the code without alignment, so that
 * stores land on the page that holds the code that runs. */
ENTRY(_start)
SECTIONS
{
  . = 0x40000000;
  .text : { *(.text.traps) *(.text.start) *(.text*) }
  .rodata : { *(.rodata*) }
  .data : { *(.data*) }
  .bss : { *(.bss*) *(COMMON) }
}
