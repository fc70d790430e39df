// What libvellmidi.so publishes: the system-named functions marked with VELLMIDI_EXPORT,
// and nothing else, since the library is built with hidden visibility. Each is published
// in mixed case and, as an alias of the same function, in capitals (LIST_REVERSE), because
// programs bind the names without regard to case; midi/CMakeLists.txt lists them.
#pragma once

#define VELLMIDI_EXPORT __attribute__((visibility("default")))
