#!VELL_SEQ_PATCH_SET
Synth
0
0	Piano
5	E. Piano
127	Gunshot
