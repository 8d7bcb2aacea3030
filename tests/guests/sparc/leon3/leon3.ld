/* The LEON3 guests run from RAM at 0x40000000. */
ENTRY(_start)
SECTIONS
{
  . = 0x40000000;
  .text : { *(.text.start) *(.text*) }
  .rodata : { *(.rodata*) }
  .data : { *(.data*) }
  .bss : { *(.bss*) *(COMMON) }
}
