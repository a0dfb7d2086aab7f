; DOS platform: CLOCK12.COM, the time report and its decimal writer in 8086
; assembly, for MS-DOS 2 and later on an 8086 or 8088 or any later x86.
;
; No compiler that a Debian machine installs makes 8086 code from C++ (g++
; -m16 makes 386 code), so the DOS program is not built from the report's
; C++ but written out here, with the same names and the same steps. The
; tests hold it to the same table of times as the C++ report, and to every
; second of the day.
;
; What DOS promises a .COM program: it is loaded at offset 100h of one
; segment, with CS, DS, ES and SS all on that segment, SP at its top, and
; control at the first byte of the file. Nothing else: not the general
; registers, not the direction flag, and not the memory past the end of the
; file, which is why every variable below is in the file, zeros included.
;
; The three DOS calls:
; - Get System Time (int 21h, AH 2Ch) gives CH hour, CL minute, DH second and
;   DL hundredths;
; - Fast console output (int 29h) writes AL to the screen itself, not to
;   standard output, so a redirected program still shows its time; early
;   DOS hands the character to the BIOS teletype call without saving BX, so
;   BX counts as lost across it;
; - Terminate with return code (int 21h, AH 4Ch, AL the code) does not come
;   back.
;
; Assembled by NASM: nasm -f bin -o CLOCK12.COM dos.asm (CLOCK12.ASM in the
; DOS package's SOURCE folder).

        cpu     8086
        org     100h

        section .text

;----------------------------------------------------------------------------
; report_time: the program's entry and whole main line. Reads the clock once,
; writes the time as 9:05.07pm with no line end, and ends the program.
; Takes:    nothing (the arguments in the program segment prefix are not
;           read).
; Gives:    never returns: the program ends with return code 0.
;----------------------------------------------------------------------------
report_time:
        cld                             ; lodsb and stosb must step forward
        mov     di, digit_buffer        ; once: write_decimal hands DI back
        mov     ah, 2Ch
        int     21h                     ; one reading, so no field can tear
        mov     [saved_second], dh      ; kept until the seconds are written
        push    cx                      ; the hour and minute, set aside

        ; 0 is shown as 12am, 12 as 12pm, 13 to 23 as 1pm to 11pm.
        mov     al, ch
        mov     si, am_suffix
        cmp     al, 12
        jb      .hour_chosen
        mov     si, pm_suffix
        sub     al, 12
.hour_chosen:
        test    al, al
        jnz     .write_hour
        mov     al, 12
.write_hour:
        call    write_decimal
        mov     al, ':'
        int     29h

        pop     cx                      ; CL: the minute
        mov     al, '0'
        cmp     cl, 9
        ja      .write_minute
        int     29h                     ; the minute always has two digits
.write_minute:
        mov     al, cl
        call    write_decimal
        mov     al, '.'
        int     29h

        mov     cl, [saved_second]
        mov     al, '0'
        cmp     cl, 9
        ja      .write_second
        int     29h                     ; and so does the second
.write_second:
        mov     al, cl
        call    write_decimal

.write_suffix:
        lodsb
        test    al, al
        jz      .end
        int     29h
        jmp     .write_suffix
.end:
        mov     ax, 4C00h               ; return code 0
        int     21h

;----------------------------------------------------------------------------
; write_decimal: writes a number to the console in decimal, most significant
; digit first, with no leading zero or blank: 0 gives 0, 255 gives 255.
; Takes:    AL, the number; DI, the scratch position in digit_buffer.
; Gives:    DI as it came, so one scratch position serves every call.
; Destroys: AX, BX (int 29h), CX, flags.
;----------------------------------------------------------------------------
write_decimal:
        ; Division gives the low digit first, so the digits are stacked up
        ; in digit_buffer and then taken off again, high digit first.
        xor     cx, cx                  ; the number of digits built
.build:
        aam                             ; one division: AH quotient, AL digit
        add     al, '0'
        stosb                           ; through ES, which is DS in a .COM
        inc     cx
        mov     al, ah
        test    al, al
        jnz     .build                  ; tested after a digit: 0 gives "0"
.write:
        dec     di
        mov     al, [di]
        int     29h
        loop    .write
        ret

        ; The data follows the code directly, with no padding, and in the
        ; file: DOS clears nothing past the file's last byte.
        section .data follows=.text align=1

; The second of the clock reading, from the reading until it is written.
saved_second:   db      0
am_suffix:      db      "am", 0
pm_suffix:      db      "pm", 0
; Scratch room for the digits of one number, built least significant first;
; three places hold any 8-bit number. Never cleared: a call reads back only
; the places it has just written.
digit_buffer:   times 3 db 0
