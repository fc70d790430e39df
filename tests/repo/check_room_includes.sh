#!/bin/sh
# The includes keep to cmake/rooms.txt: a room includes only the rooms it may use, only
# platform/ includes its private headers, and every header of a room opens its namespace.
# Usage: check_room_includes.sh SOURCE_DIR
cd "$1" || exit 2
rules=cmake/rooms.txt
[ -f "$rules" ] || { echo "no $rules"; exit 2; }

folders=$(awk '$1 == "room" || $1 == "client" { print ($1 == "room" ? $3 : $2) }' "$rules")
present=""
for f in $folders; do [ -d "$f" ] && present="$present $f"; done

# One "file:line:#include "path"" a line, then the headers of the namespaced rooms.
# shellcheck disable=SC2086
{
    grep -rHn '^#include "' --include='*.h' --include='*.cpp' $present
    awk '$1 == "room" && $4 != "-" { print $3, $4 }' "$rules" | while read -r folder ns; do
        [ -d "$folder" ] || continue
        find "$folder" -name '*.h' | while read -r header; do
            # a header of includes alone declares nothing
            grep -qvE '^[[:space:]]*(#|//|$)' "$header" || continue
            grep -q "^namespace $ns {" "$header" || echo "NAMESPACE $header $ns"
        done
    done
} | awk -v rules="$rules" '
BEGIN {
    while ((getline line < rules) > 0) {
        n = split(line, w, " ")
        if (w[1] == "room") {
            folder[w[2]] = w[3]; uses[w[2]] = "," w[5] ","; rooms[++count] = w[2]
        } else if (w[1] == "client") {
            clientFolder[w[2]] = 1
        } else if (w[1] == "public" || w[1] == "testing") {
            for (i = 2; i <= n; ++i) kind[w[i]] = w[1]
        }
    }
}
# The room of a path: the longest folder that holds it, or "" for none.
function roomOf(path,    r, best, len) {
    best = ""; len = 0
    for (r in folder)
        if (index(path, folder[r] "/") == 1 && length(folder[r]) > len) { best = r; len = length(folder[r]) }
    return best
}
function isClient(path,    top) {
    top = path; sub(/\/.*/, "", top)
    return top in clientFolder
}
$1 == "NAMESPACE" {
    print $2 ": the header does not open namespace " $3; bad = 1; next
}
{
    file = $0; sub(/:.*/, "", file)
    where = $0; sub(/^[^:]*:/, "", where); sub(/:.*/, "", where)
    path = $0; sub(/^[^"]*"/, "", path); sub(/".*/, "", path)
    if (index(path, "/") == 0) next          # beside the file itself
    from = roomOf(file); to = roomOf(path)
    client = isClient(file)
    if (to == "platform" && from != "platform") {
        if (!(path in kind) || (kind[path] == "testing" && !client)) {
            print file ":" where ": " path " is private to platform/"; bad = 1
        }
    }
    if (client) next
    if (to == "") {
        print file ":" where ": " path " lies in no room"; bad = 1
    } else if (to != from && index(uses[from], "," to ",") == 0) {
        print file ":" where ": room " from " may not use room " to " (" path ")"; bad = 1
    }
}
END { exit bad }
'
