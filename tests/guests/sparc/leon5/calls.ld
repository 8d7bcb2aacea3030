/* Code at the start of RAM (start.S linked first), data 64 KiB on. */
ENTRY(_start)
SECTIONS
{
  . = 0x40000000;
  .text : { *(.text) }
  . = 0x40010000;
  .data : { *(.data) *(.bss) *(COMMON) }
  /DISCARD/ : { *(.note*) *(.eh_frame) *(.comment) }
}
