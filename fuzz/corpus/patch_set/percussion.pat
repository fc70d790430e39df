#!VELL_SEQ_PATCH_SET Kit
1
35	Kick
36
38	Snare
200	Out
-1	Neg
81	Triangle