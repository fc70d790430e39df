#!/bin/sh
# The link dependencies keep to cmake/rooms.txt: a room's targets link, or take objects
# from, only targets of the rooms it may use. Targets outside the rooms (tests,
# benchmarks, fuzzers) may link any.
# Usage: check_room_links.sh ROOMS_FILE TARGET_LINKS   (lines "target folder dependency...")
[ -f "$1" ] && [ -f "$2" ] || { echo "usage: $0 ROOMS_FILE TARGET_LINKS"; exit 2; }
awk -v rules="$1" '
BEGIN {
    while ((getline line < rules) > 0) {
        split(line, w, " ")
        if (w[1] == "room") { folder[w[2]] = w[3]; uses[w[2]] = "," w[5] "," }
    }
}
function roomOf(path,    r, best, len) {
    best = ""; len = 0
    for (r in folder)
        if ((path == folder[r] || index(path, folder[r] "/") == 1) && length(folder[r]) > len) {
            best = r; len = length(folder[r])
        }
    return best
}
{ room[$1] = roomOf($2); entry[NR] = $0 }
END {
    for (i = 1; i <= NR; ++i) {
        n = split(entry[i], w, " ")
        from = room[w[1]]
        if (from == "") continue
        for (j = 3; j <= n; ++j) {
            to = room[w[j]]
            if (to == "") {
                print w[1] " (room " from ") links " w[j] ", which belongs to no room"; bad = 1
            } else if (to != from && index(uses[from], "," to ",") == 0) {
                print w[1] " (room " from ") links " w[j] " of room " to ", which the rules do not allow"
                bad = 1
            }
        }
    }
    exit bad
}
' "$2"
