/* Flat .COM image: loaded at offset 100h of its segment, started at its first byte. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(dos_start)
SECTIONS
{
  . = 0x100;
  .text : {
    *(.text.start)
    *(.text .text.*)
  }
  /* DOS clears nothing past the end of the file, so zeroed statics are
     stored in the image along with the rest. */
  .data : {
    *(.rodata .rodata.*)
    *(.data .data.*)
    *(.bss .bss.*)
    *(COMMON)
  }
  /DISCARD/ : {
    *(.comment) *(.note*) *(.eh_frame*) *(.gnu*)
  }
}
