#!/bin/sh
# A program carries no code of the given namespaces (vell::editor ...): none of its
# symbols lies in them. Usage: check_program_rooms.sh PROGRAM NAMESPACE...
program=$1
shift
command -v nm >/dev/null || { echo "nm is not installed"; exit 2; }
symbols=$(nm -C "$program") || exit 2
status=0
for ns in "$@"; do
    found=$(printf '%s\n' "$symbols" | grep -F " $ns::" | head -5)
    if [ -n "$found" ]; then
        echo "$program carries code of $ns:"
        echo "$found"
        status=1
    fi
done
exit $status
