#!/usr/bin/env bash
# End to end under a display of its own, with real X input (xdotool): vellseq opens
# chorale.mid, track 1 is shown as a piano roll, a note is drawn with the draw tool and
# another erased with the erase tool, and one more is deleted in the track's event list;
# Save as writes a file that reads back to exactly those changes; and a screenshot of the
# piano roll shows the notes where its scale puts them.
# Each step that edits the track records what it changed in `added` and `removed` (note
# lines "track time status data1 data2 duration"), which the read-back check expects.
# Usage: track_views_e2e.sh VELLSEQ VELLUMTIDE E2E_SCREEN_PIXELS E2E_SCREEN_GRAB EXAMPLES_DIR
#   (E2E_KEEP=dir keeps the screenshots and logs there)
set -euo pipefail

vellseq=$(realpath "$1")
tool=$(realpath "$2")
pixels=$(realpath "$3")
examples=$(realpath "$5")

# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/../../e2e/e2e_lib.sh"
e2e_begin vellseq-views-e2e "$(realpath "$4")"

title='Vellumtide Sequencer for Windows 1\.0 \(alpha\)'
# The colour (RRGGBB) of the screen at x, y.
pixel() { "$pixels" "$1" "$2" 1 1; }
# Every note of a file, one line each: "track time status data1 data2 duration".
notes_of() {
    "$tool" dump --one-point "$1" | awk '
        /^track / { track = $2; sub(",", "", track); next }
        $3 ~ /^9[0-9A-F]$/ && $6 == "dur" { print track, $1, $3, $4, $5, $7 }'
}

start_xvfb
export VELLUMTIDE_HOME=$work/home XDG_RUNTIME_DIR=$work/run
export VELLUMTIDE_MIDI_CAPTURE=$work/capture.txt VELLUMTIDE_MIDI_API=none
unset VELLUMTIDE_MIDI_SCRIPT
mkdir -p "$work/run" "$work/home" && chmod 700 "$work/run"
# The keyboard style of the piano roll: octaves of keys, notes coloured by velocity.
printf '[Seq Defaults]\nShowToolBar=1\nOutputDevice=0\nInputDevice=0\nPianoRollStyle=0\n' \
    >"$work/home/VELL.INI"
cp "$examples/chorale.mid" "$work/"
cd "$work"
added=()
removed=()

"$vellseq" chorale.mid >"$work/vellseq.log" 2>&1 &
seq_pid=$!
started "$seq_pid"
frame=$(window_named '^'"$title"' - \[.*chorale.mid\]$')
sleep 0.5

# 1. Track 1 as a piano roll: its line clicked, then Ctrl+P.
xdotool mousemove 50 115 click 1
sleep 0.3
xdotool windowfocus --sync "$frame" key ctrl+p
sleep 1
shot roll-opened
# The canvas is found by its ruler: the first row of the MDI area (below the frame's
# toolbar, inside its 800 pixels) holding a black run of 600 pixels is the line under the
# 9-pixel ruler, and the run starts at the canvas's left edge.
read -r cx cy < <("$pixels" 0 70 800 500 | awk '
    { run = 0
      for (i = 1; i <= NF; ++i) {
          run = $i == "000000" ? run + 1 : 0
          if (run == 600) { print i - 600, NR - 1 + 70 - 8; exit }
      } }')
[[ -n ${cx:-} && -n ${cy:-} ]] || fail "no piano roll on the screen"
# Division 160 at zoom 1: 192 pixels a bar of 640 ticks; the keyboard strip is 48 wide.
x_of() { echo $((cx + 48 + $1 * 3 / 10)); }
# The keyboard style's rows: pitch n's bar at 56 (11 - n / 12) - E(n mod 12) - 17, from
# the top of the first note's bar (tick 0, pitch 71), found on the screen.
upper=(6 10 14 18 24 30 34 38 42 46 50 56)
row_of() { echo $((56 * (11 - $1 / 12) - ${upper[$1 % 12]} - 17)); }
top71=$("$pixels" "$(x_of 20)" "$((cy + 9))" 1 400 | awk '$1 == "ff00ff" { print NR - 2; exit }')
[[ -n $top71 ]] || fail "the first note of the track is not on the screen"
y_of() { echo $((cy + 9 + top71 + $(row_of "$1") - $(row_of 71))); }
[[ $(pixel "$(x_of 20)" "$(y_of 71)") == 000000 ]] || fail "the first note's outline is not where its bar is"

# 2. The middle button steps to the draw tool; a note at beat 3 (tick 480), pitch 76 (E5),
# dragged to 160 ticks (the default is a sixteenth, 40 ticks).
xdotool mousemove "$(x_of 2000)" "$(( $(y_of 76) - 60 ))" click 2
sleep 0.3
xdotool mousemove "$(x_of 480)" "$(( $(y_of 76) + 2 ))" mousedown 1
sleep 0.2
xdotool mousemove "$(x_of 560)" "$(( $(y_of 76) + 2 ))"
sleep 0.2
xdotool mousemove "$(x_of 640)" "$(( $(y_of 76) + 2 ))"
sleep 0.2
xdotool mouseup 1
sleep 0.5
added+=("2 480 90 4C 40 160")

# 3. Once more to the erase tool; the note at beat 7 (tick 960, pitch 64) goes.
xdotool mousemove "$(x_of 2000)" "$(( $(y_of 76) - 60 ))" click 2
sleep 0.3
xdotool mousemove "$(x_of 1010)" "$(( $(y_of 64) + 2 ))" click 1
sleep 0.5
removed+=("2 960 90 40 40 160")
shot roll-edited

# 4. The event list of the same track (Ctrl+E from the piano roll) takes the keys: Home
# selects the first line (the track's name), eleven Downs the note at beat 10 (tick 1600,
# pitch 71: the lines are the name, 0, 160, 320, the drawn note at 480, 480, 640, 800,
# 1120, 1280, 1440, 1600), and Delete removes it.
xdotool windowfocus --sync "$frame" key ctrl+e
sleep 1
xdotool key Home
for _ in $(seq 11); do xdotool key Down; done
sleep 0.3
shot list-selected
xdotool key Delete
sleep 0.5
shot list-deleted
removed+=("2 1600 90 47 40 160")
# Ctrl+P brings the piano roll back to the front.
xdotool key ctrl+p
sleep 0.5

# 5. Save as writes the piece, which reads back to exactly the changes made.
menu_item "$frame" f 4
save=$(window_named '^Save File as$')
sleep 0.5
xdotool windowfocus --sync "$save" key ctrl+a type --delay 10 "$work/saved.mid"
xdotool key Return
for _ in $(seq 50); do [[ -s $work/saved.mid ]] && break; sleep 0.1; done
[[ -s $work/saved.mid ]] || fail "Save as wrote nothing"
window_named '^'"$title"' - \[.*saved.mid\]$' >/dev/null
notes_of chorale.mid >"$work/original.txt"
{
    grep -vxF -f <(printf '%s\n' "${removed[@]}") "$work/original.txt" || true
    printf '%s\n' "${added[@]}"
} | sort >"$work/expected.txt"
notes_of saved.mid | sort >"$work/saved.txt"
for line in "${removed[@]}"; do
    grep -qxF "$line" "$work/original.txt" || fail "the removed note '$line' was not in the file"
done
diff "$work/expected.txt" "$work/saved.txt" >"$work/diff.log" ||
    fail "the saved notes are not the original ones with exactly the changes made: $(cat "$work/diff.log")"

# 6. The piano roll shows the notes where its scale puts them: bars filled with the
# velocity ramp's colour for 64 (255, 0, 255), outlined in black; white where one was erased.
xdotool windowraise "$frame"
sleep 0.3
shot roll-saved
for note in "0 71" "160 69" "480 76" "1920 67" "1760 69"; do
    read -r time pitch <<<"$note"
    x=$(( $(x_of "$time") + 4 ))
    [[ $(pixel "$x" "$(( $(y_of "$pitch") + 2 ))") == ff00ff ]] || fail "no note at tick $time, pitch $pitch"
    [[ $(pixel "$x" "$(y_of "$pitch")") == 000000 ]] || fail "no outline at tick $time, pitch $pitch"
done
[[ $(pixel "$(( $(x_of 960) + 4 ))" "$(( $(y_of 64) + 2 ))") == ffffff ]] || fail "the erased note is still shown"
[[ $(pixel "$(( $(x_of 1600) + 4 ))" "$(( $(y_of 71) + 2 ))") == ffffff ]] ||
    fail "the note deleted in the event list is still shown"
[[ $(pixel "$(( $(x_of 640) + 4 ))" "$(( $(y_of 76) + 2 ))") == ffffff ]] || fail "the drawn note is longer than 160 ticks"
echo "PASS: piano roll at ($cx, $cy); ${#added[@]} added and ${#removed[@]} removed notes saved and read back; notes shown at their places"
