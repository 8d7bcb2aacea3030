/* Code at the start of RAM, the trap table 8 KiB on, the data 64 KiB on. */
ENTRY(_start)
SECTIONS
{
  . = 0x40000000;
  .text : { *(.text) }
  . = 0x40002000;
  .traps : { *(.traps) }
  . = 0x40010000;
  .data : { *(.data) }
  /DISCARD/ : { *(.note*) *(.eh_frame) *(.comment) }
}
