; DOS test helper: saves the text screen and the cursor to SCREEN.DAT.
;
; Run in the same DOSBox session right after the program under test, it
; lets the host see what the program showed: 4000 bytes of character and
; attribute pairs from B800:0000 (80 x 25, page 0), then the cursor's column
; and row from the BIOS data at 0040:0050. Return code 0 only if all of it
; was written. Assembled with nasm -f bin into a .COM.
        cpu     8086
        org     100h

        mov     ah, 3Ch                 ; create file, DS:DX its name
        xor     cx, cx
        mov     dx, file_name
        int     21h
        jc      failed
        mov     bx, ax                  ; the handle, for every call below

        mov     ax, 0B800h              ; the screen
        xor     dx, dx
        mov     cx, 4000
        call    write_from_segment
        jc      failed

        mov     ax, 0040h               ; the cursor of page 0
        mov     dx, 0050h
        mov     cx, 2
        call    write_from_segment
        jc      failed

        mov     ah, 3Eh                 ; close
        int     21h
        jc      failed
        mov     ax, 4C00h
        int     21h
failed:
        mov     ax, 4C01h
        int     21h

; Writes CX bytes from AX:DX to handle BX; carry set unless all were written.
write_from_segment:
        push    ds
        mov     ds, ax
        mov     ah, 40h
        int     21h
        pop     ds
        jc      .done
        cmp     cx, ax                  ; carry if fewer than CX went out
        jbe     .done
        stc
.done:  ret

file_name:
        db      "SCREEN.DAT", 0
