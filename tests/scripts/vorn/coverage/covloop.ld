/* The program at the start of RAM. */
ENTRY(_start)
SECTIONS
{
  . = 0x40000000;
  .text : { *(.text) }
  /DISCARD/ : { *(.note*) *(.eh_frame) *(.comment) }
}
