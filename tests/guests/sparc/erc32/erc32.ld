/* The ERC32 guests run from RAM at 0x02000000, their trap table first
 * (TBR needs it 4 KiB aligned). */
ENTRY(_start)
SECTIONS
{
  . = 0x02000000;
  .text : { *(.text.traps) *(.text.start) *(.text*) }
  .rodata : { *(.rodata*) }
  .data : { *(.data*) }
  .bss : { *(.bss*) *(COMMON) }
}
