/* The benchmark guests run from RAM at 0x40000000, the trap table first
 * (TBR needs it 4 KiB aligned). Data starts on a page of its own, so that
 * no store lands on a page that holds code. */
ENTRY(_start)
SECTIONS
{
  . = 0x40000000;
  .text : { *(.text.traps) *(.text.start) *(.text*) }
  .rodata : { *(.rodata*) }
  . = ALIGN(4096);
  .data : { *(.data*) }
  .bss : { *(.bss*) *(COMMON) }
}
