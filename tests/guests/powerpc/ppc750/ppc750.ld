/* The 750 guests run from RAM at 0x00010000, above the interrupt vectors
 * at 0x0000-0x1FFF that the program installs itself. Everything the
 * program uses, the stack included, lies inside the image's extent; code
 * for the vectors at 0xFFF00000 (MSR[IP] set) goes into the boot ROM. */
ENTRY(_start)
SECTIONS
{
  . = 0x00010000;
  .text : { *(.text.start) *(.text*) }
  .rodata : { *(.rodata*) }
  .data : { *(.data*) *(.sdata*) }
  .bss : {
    __bss_start = .;
    *(.sbss*) *(.bss*) *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  .rom.vectors 0xFFF00000 : { *(.rom.vectors) }
}
