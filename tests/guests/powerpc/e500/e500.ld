/* The e500 guests run from RAM at 0x00100000, inside the 1:1 mapping of
 * low memory that the boot code (or QEMU's loader) leaves in TLB1. The
 * interrupt vectors come first: IVPR takes the upper 16 bits of their
 * base, so the image starts on a 64 KiB boundary. Everything the program
 * uses, the stack included, lies inside the image's extent. */
ENTRY(_start)
SECTIONS
{
  . = 0x00100000;
  .text : { *(.text.vectors) *(.text.start) *(.text*) }
  .rodata : { *(.rodata*) }
  .data : { *(.data*) *(.sdata*) }
  .bss : {
    __bss_start = .;
    *(.sbss*) *(.bss*) *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
}
