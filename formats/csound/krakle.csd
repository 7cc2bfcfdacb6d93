<CsoundSynthesizer>
<CsOptions>
; Render to a file: csound --opcode-lib=libkrakle.so -o krakle.wav -f krakle.csd
; (or play it: -odac instead of -o krakle.wav)
-o krakle.wav -f
</CsOptions>
<CsInstruments>
sr     = 48000
ksmps  = 64
nchnls = 1
0dbfs  = 1      ; samples leave as they are: no scaling

; Krakle at its defaults, seed 1: the same samples as the ZT module on a
; fresh thread, bit for bit.
instr 1
  aout krakle 0.5, 0.5, 0.4, 1
       out    aout
endin

; A crackle that thins out: Sparse swept at k-rate, Gain at a-rate, and a
; sequence of the note's own (no seed).
instr 2
  ksparse line   0.2, p3, 1.3
  again   expseg 0.05, p3 / 2, 0.4, p3 / 2, 0.05
  aout    krakle again, 0.5, ksparse
          out    aout
endin
</CsInstruments>
<CsScore>
i 1 0 1
i 2 1 3
e
</CsScore>
</CsoundSynthesizer>
