/* A bare ERC32 image in RAM at 0x02000000. */
ENTRY(_start)
SECTIONS
{
  . = 0x02000000;
  .text : { *(.text.start) *(.text*) }
  .rodata : { *(.rodata*) }
}
