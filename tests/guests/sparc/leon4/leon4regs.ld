/* Code at address 0, the trap table 8 KiB on, the data 64 KiB on. */
ENTRY(_start)
SECTIONS
{
  . = 0x00000000;
  .text : { *(.text) }
  . = 0x00002000;
  .traps : { *(.traps) }
  . = 0x00010000;
  .data : { *(.data) }
  /DISCARD/ : { *(.note*) *(.eh_frame) *(.comment) }
}
