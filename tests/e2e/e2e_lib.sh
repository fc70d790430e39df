# Shared by the end-to-end scripts: a display of the script's own, the programs it starts,
# screenshots, and waits on what the user would see (windows, the keyboard focus, an open
# menu), each with a bound, so that a loaded machine makes a run slower, not wrong.
# Sourced; the script sets -euo pipefail itself, then calls e2e_begin.

# e2e_begin NAME GRAB: the work folder $work, removed at the exit (with E2E_KEEP=dir its
# pictures and logs are kept there), and $grab, the screen grab program.
e2e_begin() {
    work=$(mktemp -d "/tmp/$1-XXXXXX")
    grab=$2
    xvfb_pid=""
    e2e_programs=()
    trap e2e_cleanup EXIT
}
e2e_cleanup() {
    local pid
    for pid in "${e2e_programs[@]}"; do stop_program "$pid"; done
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    if [[ -n ${E2E_KEEP:-} ]]; then
        mkdir -p "$E2E_KEEP"
        cp -r "$work"/. "$E2E_KEEP"/ 2>/dev/null || true
    fi
    rm -rf "$work"
}

# A program the script started, ended at the exit unless the script saw it end.
started() { e2e_programs+=("$1"); }
ended() {
    local kept=() pid
    for pid in "${e2e_programs[@]}"; do [[ $pid == "$1" ]] || kept+=("$pid"); done
    e2e_programs=("${kept[@]}")
}
stop_program() {
    [[ -z $1 ]] && return 0
    kill "$1" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null || true
}

# What the screen showed when a step failed goes with the report.
fail() {
    [[ -n ${DISPLAY:-} ]] && { "$grab" "$work/failure.png" 0 0 1024 768 >/dev/null 2>&1 || true; }
    echo "FAIL: $*" >&2
    exit 1
}

# shot NAME [X Y WIDTH HEIGHT]: a picture of the screen (all of it by default) in $work.
shot() { "$grab" "$work/$1.png" "${2:-0}" "${3:-0}" "${4:-1024}" "${5:-768}" >/dev/null; }
# The dark pixels in a part of the screen.
dark_pixels() { "$grab" /dev/null "$@"; }

# Starts Xvfb on a display of its own and exports DISPLAY for Qt's X11 platform. It never
# resets: a reset when the last client leaves refuses the next one for a moment, and the
# scripts' xdotool calls come and go beside the programs.
start_xvfb() {
    Xvfb -displayfd 5 -noreset -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" \
        2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
    [[ -s $work/display ]] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
    # Under the leak checker: Qt's X11 platform keeps a D-Bus buffer for the life of the
    # process.
    if [[ ${LSAN_OPTIONS:-} == *suppressions=* ]]; then
        local given=${LSAN_OPTIONS##*suppressions=}
        given=${given%%:*}
        { cat "$given" 2>/dev/null || true; echo "leak:libdbus-1.so"; } >"$work/lsan.supp"
        export LSAN_OPTIONS="${LSAN_OPTIONS/suppressions=$given/suppressions=$work/lsan.supp}"
    fi
}

# wait_for SECONDS WHAT COMMAND...: runs the command every 0.1 s until it succeeds, and
# fails with WHAT after SECONDS.
wait_for() {
    local tries=$(($1 * 10)) what=$2 i
    shift 2
    for ((i = 0; i < tries; ++i)); do
        "$@" && return 0
        sleep 0.1
    done
    fail "$what"
}

# The shown windows' ids, one a line.
shown_windows() { xdotool search --onlyvisible --name '' 2>/dev/null || true; }
shows_named() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
shows_none_named() { ! shows_named "$1"; }
shows() { shown_windows | grep -qx "$1"; }
hidden() { ! shows "$1"; }
focus_is() { [[ $(xdotool getwindowfocus 2>/dev/null || true) == "$1" ]]; }

# Waits up to 30 s for a shown window whose name matches; prints its id.
window_named() {
    local id=""
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [[ -n $id ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    fail "no window named '$1'"
}
# Waits up to 30 s until no shown window's name matches.
window_gone() { wait_for 30 "${2:-the window '$1' stayed}" shows_none_named "$1"; }
# Waits up to 30 s until window `id` is no longer shown.
window_closed() { wait_for 30 "${2:-window $1 stayed}" hidden "$1"; }
# A window shown now that was not among the ids given (message boxes without a caption
# have no name); waits up to 30 s and prints its id.
new_window() {
    local id
    for _ in $(seq 300); do
        for id in $(shown_windows); do
            [[ " $* " == *" $id "* ]] || { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    fail "no new window appeared"
}
# Waits up to 30 s for the keyboard focus to be on window `id`: keys typed before it
# arrives go to the window that had it.
focus_on() { wait_for 30 "${2:-the focus did not come to window $1}" focus_is "$1"; }

# Opens menu `key` with Alt+key where the focus is, and waits for its popup to show, so
# that the keys typed next choose in it. The last menu's popup is gone first.
menu_popup=""
open_menu() {
    [[ -n $menu_popup ]] && window_closed "$menu_popup" "the last menu stayed open"
    local before
    before=$(shown_windows | tr '\n' ' ')
    xdotool key "alt+$1"
    # shellcheck disable=SC2086
    menu_popup=$(new_window $before)
}
# Chooses item `index` (0 the first) of menu `key` of window `win`, which has the focus.
menu_item() {
    local win=$1 key=$2 index=$3 keys=()
    focus_on "$win"
    open_menu "$key"
    for _ in $(seq "$index"); do keys+=(Down); done
    xdotool key "${keys[@]}" Return
}
