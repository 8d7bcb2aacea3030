/* The sum program: code at the start of RAM, its result word 64 KiB on. */
ENTRY(_start)
SECTIONS
{
  . = 0x40000000;
  .text : { *(.text) }
  . = 0x40010000;
  .data : { *(.data) }
  /DISCARD/ : { *(.note*) *(.eh_frame) *(.comment) }
}
