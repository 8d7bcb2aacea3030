/* Lays the SPARC test image out as a boot PROM would see it: code and
 * read-only data from 0x40000000, the writable data one page boundary above,
 * so the image has two loadable segments with a gap between them. */
ENTRY(_start)
SECTIONS
{
  . = 0x40000000;
  .text : { *(.text.start) *(.text*) }
  .rodata : { *(.rodata*) }
  .note.gnu.build-id : { *(.note.gnu.build-id) }
  . = 0x40010000;
  .data : { *(.data*) }
  .bss : { *(.bss*) *(COMMON) }
}
