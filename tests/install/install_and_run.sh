#!/bin/sh
# Installs the build into a fresh prefix and checks it as a desktop would find it: the
# installed tool runs there on an installed example with the installed libraries, the
# programs find their libraries through their run path, the desktop entries validate and
# the MIME package gives *.vlm its type.
# Usage: install_and_run.sh BUILD_DIR SOURCE_DIR
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "$*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

# The installed tool, started from elsewhere with nothing pointing at the build tree.
out=$(cd / && env -u LD_LIBRARY_PATH "$prefix/bin/vellumtide" dump \
      "$prefix/share/vellumtide/examples/c-major-scale.mid") || fail "the installed tool failed"
printf '%s\n' "$out" | grep -qx "format 1, 2 tracks, division 480" || fail "unexpected dump: $out"
expected=$("$build/bin/vellumtide" dump "$source/examples/c-major-scale.mid") ||
    fail "the built tool failed"
[ "$out" = "$expected" ] || fail "the installed tool dumps otherwise than the built one"
for example in "$source"/examples/*; do
    cmp -s "$example" "$prefix/share/vellumtide/examples/${example##*/}" ||
        fail "example ${example##*/} is not installed as it is"
done

for program in "$prefix"/bin/*; do
    libs=$(env -u LD_LIBRARY_PATH ldd "$program") || fail "ldd $program failed"
    for lib in libvellplatform.so libvellmidi.so; do
        where=$(printf '%s\n' "$libs" | awk -v lib="$lib" '$1 == lib { print $3 }')
        [ -z "$where" ] || [ "$(realpath "$where")" = "$(realpath "$prefix/lib/vellumtide/$lib")" ] ||
            fail "$program takes $lib from $where"
    done
    printf '%s\n' "$libs" | grep -q "not found" && fail "$program misses a library: $libs"
done
[ -x "$prefix/bin/velledit" ] && [ -x "$prefix/bin/vellumtide" ] || fail "a program is missing"

command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is not installed (scripts/install-deps.sh brings it)"
for entry in "$prefix"/share/applications/*.desktop; do
    desktop-file-validate "$entry" || fail "$entry does not validate"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$prefix/share/icons/hicolor/32x32/apps/$icon.png" ] || fail "$entry has no icon $icon"
    program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$prefix/bin/$program" ] || fail "$entry starts $program, which is not installed"
done
grep -q "^MimeType=application/x-vellumtide-notation;audio/midi;$" \
    "$prefix/share/applications/velledit.desktop" || fail "the editor does not take .vlm and MIDI files"

command -v update-mime-database >/dev/null || fail "update-mime-database is not installed"
update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || fail "the MIME package does not build"
grep -qx "50:application/x-vellumtide-notation:\*.vlm" "$prefix/share/mime/globs2" ||
    fail "*.vlm is not application/x-vellumtide-notation"
exit 0
