// DOS test helper: saves the text screen and the cursor to SCREEN.DAT.
//
// Run in the same DOSBox session right after the program under test, it
// lets the host see what the program showed: 4000 bytes of character and
// attribute pairs from B800:0000 (80 x 25, page 0), then the cursor's column
// and row from the BIOS data at 0040:0050. Return code 0 only if all of it
// was written.
        .code16
        .section .text.start, "ax"
        .globl dos_start
dos_start:
        movb    $0x3c, %ah              // create file, DS:DX its name
        xorw    %cx, %cx
        movw    $file_name, %dx
        int     $0x21
        jc      failed
        movw    %ax, %bx                // the handle, for every call below

        movw    $0xb800, %ax            // the screen
        xorw    %dx, %dx
        movw    $4000, %cx
        call    write_from_segment
        jc      failed

        movw    $0x0040, %ax            // the cursor of page 0
        movw    $0x0050, %dx
        movw    $2, %cx
        call    write_from_segment
        jc      failed

        movb    $0x3e, %ah              // close
        int     $0x21
        jc      failed
        movw    $0x4c00, %ax
        int     $0x21
failed:
        movw    $0x4c01, %ax
        int     $0x21

// Writes CX bytes from AX:DX to handle BX; carry set unless all were written.
write_from_segment:
        pushw   %ds
        movw    %ax, %ds
        movb    $0x40, %ah
        int     $0x21
        popw    %ds
        jc      1f
        cmpw    %ax, %cx                // carry if fewer than CX went out
        jbe     1f
        stc
1:      ret

file_name:
        .asciz  "SCREEN.DAT"
