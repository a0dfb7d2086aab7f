/* Added to the linker's own script for the Alpha program (see alpha.cmake):
   the unwind tables, which nothing in it reads, and the compiler's
   signature go nowhere. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame) *(.comment) }
}
INSERT BEFORE .eh_frame;
