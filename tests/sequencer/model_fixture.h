// What the sequencer's data tests share: a folder of their own, recorded message boxes,
// and events built as a track holds them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/user.h"
#include "tests/midi/track_fixture.h"

namespace seq_test {

struct Box {
    std::string text, caption;
};

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen letters over the X's in this very string, so the template has
        // to be a writable buffer and dir is set from it afterwards.
        std::string templ =
            (std::filesystem::temp_directory_path() / "vell-seqmodel-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
        // Every box is answered IDOK at once and kept in the order shown. The hook holds this
        // fixture's address, so TearDown clears it before the fixture goes.
        vell::testing::SetMessageBoxHook(
            [this](HWND, const std::string& text, const std::string& caption, UINT) {
                boxes.push_back({text, caption});
                return IDOK;
            });
    }
    void TearDown() override {
        vell::testing::SetMessageBoxHook({});
        std::filesystem::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    // A file that can't be opened reads as an empty string, the same as an empty file.
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path dir;
    std::vector<Box> boxes;
};

// A meta event of any type with the given data bytes, as a one-node list.
inline ListNode* RawMetaNode(std::int32_t time, std::uint8_t type,
                             const std::vector<std::uint8_t>& bytes) {
    // The zero fill leaves the fields not set below at 0. The buffer is freed on return, so the
    // node must not point into it.
    std::vector<std::uint8_t> record(bytes.size() + 11, 0);
    auto* e = reinterpret_cast<MidiEvent*>(record.data());
    e->time = time;
    e->status = MIDI_META;
    e->metaType = type;
    e->length = static_cast<std::int32_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), e->data);
    return Midi_EventCreateList(e, 1);
}

inline ListNode* SoundNode(std::int32_t time, std::uint8_t status, std::uint8_t data1,
                           std::uint8_t data2 = 0, std::int32_t duration = 0) {
    // The status byte is split into kind and channel: 0x93 gives 0x90 and channel 3.
    MidiEvent* e = Midi_EventCreateSoundEvt(status & 0xF0, time, status & 0x0F, data1, data2);
    e->duration = duration;
    return Midi_EventCreateList(e, 0);
}

}  // namespace seq_test
