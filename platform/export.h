// What libvellplatform.so exports: the system-named API of its public headers and the
// test hooks. Everything else is built hidden, so Qt and the layer's own insides stay in.
#pragma once

#define VELL_PLATFORM_API __attribute__((visibility("default")))
