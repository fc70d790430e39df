#!/bin/sh
# The room checks under the real rules fail on a small tree and link list that break
# them, naming each break, and pass on the same tree mended; the program check finds the
# editor's code in the editor.
# Usage: room_checks_catch_broken_rules.sh SOURCE_DIR [VELLEDIT]
here=$(cd "$(dirname "$0")" && pwd)
rules="$1/cmake/rooms.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
expect() {  # output, line that must be in it
    printf '%s\n' "$1" | grep -qF "$2" || { echo "missing: $2"; status=1; }
}

mkdir -p "$work/cmake" "$work/notation" "$work/editor" "$work/midi" "$work/tests/notation"
cp "$rules" "$work/cmake/rooms.txt"
printf '#pragma once\n#include "editor/staff_view.h"\nnamespace vell::notation {\n}\n' >"$work/notation/score.h"
printf '#pragma once\nint Width();\n' >"$work/editor/staff_view.h"
printf '#include "platform/window_private.h"\n#include "platform/kernel.h"\n' >"$work/midi/file.cpp"
printf '#include "platform/testing.h"\n' >"$work/editor/palette.cpp"
printf '#include "platform/gdi_internal.h"\n#include "platform/testing.h"\n' >"$work/tests/notation/a_test.cpp"
out=$("$here/check_room_includes.sh" "$work") && { echo "the include check passed a broken tree"; status=1; }
expect "$out" "notation/score.h:2: room notation may not use room editor (editor/staff_view.h)"
expect "$out" "editor/staff_view.h: the header does not open namespace vell::editor"
expect "$out" "midi/file.cpp:1: platform/window_private.h is private to platform/"
expect "$out" "editor/palette.cpp:1: platform/testing.h is private to platform/"
expect "$out" "tests/notation/a_test.cpp:1: platform/gdi_internal.h is private to platform/"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 5 ] || { echo "unexpected findings:"; echo "$out"; status=1; }

printf '#pragma once\n#include "midi/list.h"\nnamespace vell::notation {\n}\n' >"$work/notation/score.h"
printf '#pragma once\nnamespace vell::editor {\n}\n' >"$work/editor/staff_view.h"
printf '#include "platform/kernel.h"\n' >"$work/midi/file.cpp"
rm "$work/editor/palette.cpp"
printf '#include "platform/testing.h"\n' >"$work/tests/notation/a_test.cpp"
out=$("$here/check_room_includes.sh" "$work") || { echo "the include check failed a sound tree:"; echo "$out"; status=1; }

cat >"$work/links.txt" <<'LINKS'
vellplatform platform
vellnotation notation vellplatform vellwinlib
vellwinlib winlib vellplatform
vellumtide tools/vellumtide vellnotation velleditor
velleditor editor vellnotation vellstray
vellstray stray
notation_tests tests/notation vellnotation velleditor
LINKS
out=$("$here/check_room_links.sh" "$rules" "$work/links.txt") && { echo "the link check passed broken links"; status=1; }
expect "$out" "vellnotation (room notation) links vellwinlib of room winlib, which the rules do not allow"
expect "$out" "vellumtide (room tools) links velleditor of room editor, which the rules do not allow"
expect "$out" "velleditor (room editor) links vellstray, which belongs to no room"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 3 ] || { echo "unexpected findings:"; echo "$out"; status=1; }
sed -i 's/ vellwinlib$//; s/ velleditor$//; s/ vellstray$//' "$work/links.txt"
out=$("$here/check_room_links.sh" "$rules" "$work/links.txt") || { echo "the link check failed sound links:"; echo "$out"; status=1; }

if [ -n "$2" ]; then
    out=$("$here/check_program_rooms.sh" "$2" vell::editor)
    [ $? -eq 1 ] || { echo "the program check did not find vell::editor in $2"; status=1; }
    expect "$out" "carries code of vell::editor:"
fi
exit $status
