#!/bin/sh
# Only platform/ may see Qt, RtMidi or FluidSynth: every other folder uses the platform's own
# headers.
cd "$1" || exit 2
hits=$(grep -rnE '#include *[<"](Q[A-Za-z]+|Qt[A-Za-z]*/|rtmidi/|RtMidi|fluidsynth)' \
       --include='*.h' --include='*.cpp' --include='*.hpp' \
       midi notation editor sequencer winlib link tools tests bench fuzz 2>/dev/null \
)
if [ -n "$hits" ]; then
    echo "Qt, RtMidi or FluidSynth included outside platform/:"
    echo "$hits"
    exit 1
fi
exit 0
