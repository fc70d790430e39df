; A quiet sine for each of the sixteen instruments a score of the sequencer names:
; p4 is the pitch in octave-point-pitch-class, p5 the velocity.
sr = 8000
ksmps = 80
nchnls = 1
0dbfs = 1

instr 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16
  icps = cpspch(p4)
  iamp = p5 / 127 * 0.02
  aenv linseg 0, p3 * 0.1, iamp, p3 * 0.8, iamp, p3 * 0.1, 0
  asig oscili aenv, icps
  out asig
endin
