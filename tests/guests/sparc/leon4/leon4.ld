/* The LEON4 guests in C: linked at 0, where RAM starts, the start code
 * first. */
ENTRY(_start)
SECTIONS
{
  . = 0x00000000;
  .text : { *(.text.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .bss : { *(.bss .bss.*) *(COMMON) }
  /DISCARD/ : { *(.note*) *(.eh_frame) *(.comment) }
}
