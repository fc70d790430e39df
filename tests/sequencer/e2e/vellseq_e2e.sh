#!/usr/bin/env bash
# End to end under a display of its own, with real X input (xdotool): vellseq shows the
# tracks of the file it is started on; the track dialogs and each kind of message box are
# shown and answered; Save as writes a file that reads back to the same notes; velledit's
# Sequence! and Play MIDI reach the running sequencer, which shows and plays the piece into
# the capture device; Notate! hands it back to the editor. Within a program no step gives
# the focus by hand: after each dialog and box the keys go back where they were.
# Usage: vellseq_e2e.sh VELLSEQ VELLEDIT VELLUMTIDE E2E_SCREEN_GRAB EXAMPLES_DIR
#   (E2E_KEEP=dir keeps the screenshots and logs there)
set -euo pipefail

vellseq=$(realpath "$1")
velledit=$(realpath "$2")
tool=$(realpath "$3")
examples=$(realpath "$5")
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/../../e2e/e2e_lib.sh"
e2e_begin vellseq-e2e "$(realpath "$4")"

# The frame's caption, and the message boxes' caption, as a pattern.
title='Vellumtide Sequencer for Windows 1\.0 \(alpha\)'

# The lines of text in the track list's box: runs of 2-pixel bands holding dark pixels.
text_rows() {
    local rows=0 previous=0 dark
    for y in $(seq 92 2 460); do
        dark=$(dark_pixels 5 "$y" 480 2)
        (( dark > 0 && previous == 0 )) && rows=$((rows + 1))
        previous=$dark
    done
    echo "$rows"
}
rows_are() { (( $(text_rows) == $1 )); }
# Waits for a dialog or box to take the keys, lets it draw, and photographs it.
shown_with_focus() {  # pattern name: prints the window's id
    local id
    id=$(window_named "$1")
    focus_on "$id" "'$1' did not take the focus"
    sleep 0.3
    shot "$2"
    echo "$id"
}
# Shows dialog `caption` through the Track menu item `index`, photographs it, and ends it
# with `keys`: by default Cancel, the second-last button (Shift+Tab from the dialog goes to
# the last one, Help).
track_dialog() {
    local index=$1 caption=$2 name=$3
    shift 3
    local keys=("$@")
    [[ ${#keys[@]} -eq 0 ]] && keys=(shift+Tab shift+Tab space)
    menu_item "$frame" t "$index"
    shown_with_focus "^$caption\$" "$name" >/dev/null
    xdotool key "${keys[@]}"
    window_gone "^$caption\$"
}
# The user turns to another program's window; without a window manager a click does not
# give it the focus.
switch_to() { xdotool windowfocus --sync "$1"; }
note_lines() { "$tool" dump --one-point "$1" | grep -E ' 9[0-9A-F] ' | sed 's/^ *[0-9]* *[0-9]* *//'; }
tracks_of() { "$tool" dump "$1" | head -1 | sed -n 's/.*, \([0-9]*\) tracks,.*/\1/p'; }

start_xvfb
export VELLUMTIDE_HOME=$work/home XDG_RUNTIME_DIR=$work/run
export VELLUMTIDE_MIDI_CAPTURE=$work/capture.txt VELLUMTIDE_MIDI_API=none
unset VELLUMTIDE_MIDI_SCRIPT
mkdir -p "$work/run" "$work/home" "$work/seq" && chmod 700 "$work/run"
printf '[Common Defaults]\nSeqDir=%s\nSequencerExe=%s\nEditorExe=%s\n[Seq Defaults]\nShowToolBar=1\nOutputDevice=0\nInputDevice=0\n' \
    "$work/seq" "$vellseq" "$velledit" >"$work/home/VELL.INI"

cp "$examples/chorale.mid" "$examples/chorale.vlm" "$work/"
cd "$work"

# 1. vellseq FILE.mid shows one line per track.
"$vellseq" chorale.mid >"$work/vellseq.log" 2>&1 &
seq_pid=$!
started "$seq_pid"
frame=$(window_named '^'"$title"' - \[.*chorale.mid\]$')
expected=$(tracks_of chorale.mid)
for _ in $(seq 100); do rows_are "$expected" && break; sleep 0.1; done
shot tracks
rows=$(text_rows)
(( rows == expected )) || fail "the track list shows $rows lines for $expected tracks"

# 2. The track dialogs and the message boxes, with the second track selected.
xdotool mousemove 50 115 click 1
track_dialog 4 'Track Information' dialog-650 Return
track_dialog 6 'Merge Tracks' dialog-670
track_dialog 7 'Filter Track By Channel' dialog-630
track_dialog 8 'Filter Track By Event' dialog-620
track_dialog 9 'Filter Track By Pitch' dialog-640
track_dialog 10 'Split by Channel' dialog-755
track_dialog 11 'Split By Pitch' dialog-980
track_dialog 12 'Change Channel' dialog-750
track_dialog 13 'Quantize Track' dialog-680
track_dialog 14 'Transpose' dialog-690
# Rename, typed and taken.
menu_item "$frame" t 3
shown_with_focus '^Rename Track$' dialog-660 >/dev/null
xdotool key ctrl+a type --delay 10 "Melody"
xdotool key Return
window_gone '^Rename Track$'
# Split asks a Yes/No question; No keeps the track whole.
menu_item "$frame" t 10
focus_on "$(window_named '^Split by Channel$')"
xdotool key Return
shown_with_focus '^Warning$' box-yes-no >/dev/null
xdotool key alt+n
window_gone '^Warning$'
# Delete asks OK/Cancel; Cancel keeps the track.
focus_on "$frame"
xdotool key Delete
shown_with_focus '^'"$title"'$' box-ok-cancel >/dev/null
xdotool key Escape
window_gone '^'"$title"'$'
# Recording without an input device says so in a warning.
focus_on "$frame"
xdotool mousemove 22 41 click 1
shown_with_focus '^'"$title"'$' box-warning >/dev/null
xdotool key Return
window_gone '^'"$title"'$'

# 3. Save as writes a file that reads back to the same notes.
menu_item "$frame" f 4
focus_on "$(window_named '^Save File as$')"
sleep 0.5
xdotool key ctrl+a type --delay 10 "$work/saved.mid"
xdotool key Return
window_named '^'"$title"' - \[.*saved.mid\]$' >/dev/null
[[ -s $work/saved.mid ]] || fail "Save as wrote nothing"
[[ "$(note_lines saved.mid)" == "$(note_lines chorale.mid)" ]] || fail "the saved notes differ"
"$tool" dump saved.mid | grep -q 'FF 03 "Melody"' || fail "the renamed track's name was not saved"
# A change, then Close: the Yes/No/Cancel question, and Cancel keeps the piece.
menu_item "$frame" t 0
menu_item "$frame" f 2
shown_with_focus '^'"$title"'$' box-yes-no-cancel >/dev/null
xdotool key Escape
window_gone '^'"$title"'$'
shows_named 'saved.mid\]$' || fail "Cancel closed the piece"

# 4. velledit's Sequence! hands its score to the running sequencer, which asks first.
"$velledit" chorale.vlm >"$work/velledit.log" 2>&1 &
edit_pid=$!
started "$edit_pid"
editor=$(window_named '^Vellumtide Editor for Windows')
switch_to "$editor"
menu_item "$editor" o 0
shown_with_focus '^Incoming Sequence Request$' box-request >/dev/null
xdotool key Return
# The piece was changed: the save question; No drops the change.
focus_on "$(window_named '^'"$title"'$')"
xdotool key alt+n
window_named '^'"$title"' - \[Unnamed\]$' >/dev/null
# Without a window manager nothing raises a window the user would click.
xdotool windowraise "$frame"
convert_tracks=$("$tool" convert chorale.vlm reference.mid >/dev/null && tracks_of reference.mid)
for _ in $(seq 100); do rows_are "$convert_tracks" && break; sleep 0.1; done
shot sequenced
rows=$(text_rows)
(( rows == convert_tracks )) || fail "the sequenced piece shows $rows lines for $convert_tracks tracks"
ls "$work/seq"/tmp*.mid >/dev/null 2>&1 && fail "the request's file was left in SeqDir"

# 5. Play MIDI: the sequencer takes the piece and plays it into the capture device.
: >"$work/capture.txt"
focus_on "$frame" "the focus did not come back to the sequencer after its question"
switch_to "$editor"
menu_item "$editor" o 1
shown_with_focus '^Incoming Sequence Request$' box-request-play >/dev/null
xdotool key Return
note_ons() { grep -cE ' 9[0-9A-F] ' "$work/capture.txt" || true; }
for _ in $(seq 300); do (( $(note_ons) >= 8 )) && break; sleep 0.1; done
notes=$(note_ons)
(( notes >= 8 )) || fail "only $notes note-ons reached the capture device"
xdotool windowraise "$frame"
sleep 0.3
shot playing
focus_on "$frame"
xdotool mousemove 203 41 click 1  # Stop

# 6. Notate! hands the piece back: the editor imports it through its quantize question.
menu_item "$frame" o 0
shown_with_focus "^Quantization for MIDI file \`tmp[0-9]*\\.mid'\$" editor-quantize >/dev/null
xdotool key Return
window_gone '^Quantization for MIDI file'
notated() {
    grep -q 'Found service... forwarding request.' "$work/DDEServer.txt" 2>/dev/null &&
        ! ls "$work/seq"/tmp*.mid >/dev/null 2>&1
}
for _ in $(seq 100); do notated && break; sleep 0.1; done
grep -q 'Found service... forwarding request.' "$work/DDEServer.txt" || fail "Notate! did not reach the editor"
ls "$work/seq"/tmp*.mid >/dev/null 2>&1 && fail "the editor did not delete the Notate file"
xdotool windowraise "$editor"
sleep 0.5
shot notated

# 7. Both end; nothing is modified, so neither asks.
focus_on "$editor" "the focus did not come back to the editor after its quantize question"
switch_to "$frame"
open_menu f
xdotool key x
for _ in $(seq 100); do kill -0 "$seq_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$seq_pid" 2>/dev/null && fail "vellseq did not exit"
wait "$seq_pid" || fail "vellseq exited with an error"
ended "$seq_pid"
grep -q '^ShowToolBar=1' <(tr -d '\r' <"$work/home/VELL.INI") || fail "settings not written"
echo "PASS: $expected tracks listed, saved notes equal, $convert_tracks tracks sequenced, $notes note-ons played, Notate! imported"
