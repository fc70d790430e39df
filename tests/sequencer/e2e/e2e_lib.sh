# Shared by the sequencer's end-to-end scripts: waiting for windows by name, menus by
# their keys, and stopping a program. Sourced; the script sets -euo pipefail itself.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

stop_program() {
    [[ -z $1 ]] && return 0
    kill "$1" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null || true
}

# Waits up to 20 s for a window whose name matches; prints its id.
window_named() {
    local id=""
    for _ in $(seq 200); do
        id=$(xdotool search --name "$1" 2>/dev/null | head -1 || true)
        [[ -n $id ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    fail "no window named '$1'"
}
# Waits up to 10 s until no window's name matches.
window_gone() {
    for _ in $(seq 100); do
        xdotool search --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "the window '$1' stayed"
}
# Opens item `index` (0 the first) of menu `key` (Alt+key) of window `win`.
menu_item() {
    local win=$1 key=$2 index=$3 keys=()
    xdotool windowfocus --sync "$win" key "alt+$key"
    sleep 0.3
    for _ in $(seq "$index"); do keys+=(Down); done
    xdotool key "${keys[@]}" Return
}

# Starts Xvfb on a display of its own (its number written to fd 5) and exports DISPLAY;
# the caller kills $xvfb_pid.
start_xvfb() {
    local work=$1
    Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
    [[ -s $work/display ]] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
}

# Under the leak checker: Qt's X11 platform keeps a D-Bus buffer for the life of the process.
suppress_dbus_leak() {
    local work=$1 given
    if [[ ${LSAN_OPTIONS:-} == *suppressions=* ]]; then
        given=${LSAN_OPTIONS##*suppressions=}
        given=${given%%:*}
        { cat "$given" 2>/dev/null || true; echo "leak:libdbus-1.so"; } >"$work/lsan.supp"
        export LSAN_OPTIONS="${LSAN_OPTIONS/suppressions=$given/suppressions=$work/lsan.supp}"
    fi
}
