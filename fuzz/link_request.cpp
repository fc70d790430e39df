// Link requests come from another program: the frame reader must take any bytes without
// crashing, reject what is malformed, and give frames that encode back to what was read.
// Service directory entries are outside input too.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dde_transport.h"

using namespace vell::dde;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses how the stream is cut into reads.
    const std::size_t chunk = 1 + data[0] % 64;
    FrameReader reader;
    for (std::size_t at = 1; at < size; at += chunk) {
        reader.Append(data + at, std::min(chunk, size - at));
        Frame frame;
        FrameReader::Result r;
        while ((r = reader.Next(frame)) == FrameReader::Result::Ready) {
            FrameReader again;
            const auto bytes = EncodeFrame(frame);
            again.Append(bytes.data(), bytes.size());
            Frame copy;
            if (again.Next(copy) != FrameReader::Result::Ready || EncodeFrame(copy) != bytes)
                std::abort();
        }
        if (r == FrameReader::Result::Bad) break;
    }
    const std::string name(reinterpret_cast<const char*>(data), size);
    if (const auto parsed = ParseServiceFileName(name)) {
        const auto back =
            ParseServiceFileName(ServiceFileName(parsed->service, parsed->pid, parsed->instance));
        if (!back || back->service != parsed->service || back->pid != parsed->pid) std::abort();
    }
    return 0;
}
