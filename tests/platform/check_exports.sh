#!/usr/bin/env bash
# The platform library exports its system-named API and its test hooks, nothing of its
# insides: no vell::platform names, no Qt, RtMidi or FluidSynth types, no standard
# library instances. Usage: check_exports.sh LIBVELLPLATFORM.so
set -euo pipefail
mangled=$(nm -D --defined-only "$1" | awk '{ print $3 }')
symbols=$(c++filt <<<"$mangled")
status=0
for name in 'CreateWindow(' 'DialogBoxParam(' 'midiOutShortMsg(' 'vell::testing::RunUntilIdle('; do
    grep -qF "$name" <<<"$symbols" || { echo "not exported: $name"; status=1; }
done
inside=$(grep -E 'vell::platform::|\bQ[A-Z][A-Za-z]+|RtMidi|fluid_' <<<"$symbols" || true)
# Standard library instances, by their mangled names (std:: or __gnu_cxx:: names,
# their typeinfo and vtables, and statics inside their functions).
inside+=$(grep -E '^_Z(N|NK|Z|ZN|T[ISV]N?)?(St|9__gnu_cxx)' <<<"$mangled" | c++filt || true)
if [[ -n $inside ]]; then
    echo "exported from the layer's insides:"
    echo "$inside" | head -20
    status=1
fi
exit $status
