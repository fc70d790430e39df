// The palette: a window beside the frame with the mouse-insertion tools (note and rest
// durations, clefs) and four modifier toggles. Choosing a tool puts every staff view
// into insert mode; the insert mode and the tool themselves are held by StaffView.
#pragma once

#include "editor/staff_view.h"
#include "winlib/bitmap_button.h"
#include "winlib/window_object.h"

namespace vell::editor {

// Button identifiers; each button shows bitmap id + 1900.
constexpr WORD PALETTE_CHORD_FIRST = 1200;  // 1200-1206: chords, duration types 0-6
constexpr WORD PALETTE_REST_FIRST = 1207;   // 1207-1213: rests, duration types 0-6
constexpr WORD PALETTE_TREBLE = 1214;
constexpr WORD PALETTE_ALTO = 1215;
constexpr WORD PALETTE_TENOR = 1216;
constexpr WORD PALETTE_BASS = 1217;
constexpr WORD PALETTE_SHARP = 1218;
constexpr WORD PALETTE_FLAT = 1219;
constexpr WORD PALETTE_NATURAL = 1220;
constexpr WORD PALETTE_DOT = 1221;
constexpr int PALETTE_TOOL_COUNT = 18;
constexpr int PALETTE_BUTTON_COUNT = 22;

// The table an insert tool's index refers to.
constexpr int TABLE_DURATION = 0;
constexpr int TABLE_REST = 1;
constexpr int TABLE_KEY = 2;
constexpr int TABLE_CLEF = 3;

// The tool a palette button stands for; kind 0 for a modifier or another identifier.
InsertTool PaletteToolFor(WORD id);

class Palette : public winlib::Window, public InsertToolSource {
public:
    // Placed to the right of `frame`, whose width it reads now.
    explicit Palette(winlib::WindowObject* frame);
    ~Palette() override;

    void FillClass(WNDCLASS& cls) override;
    LPCSTR ClassName() const override;
    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;

    // Read by the views at insertion time.
    InsertModifiers Modifiers() override;
    // Releases every tool button; the modifiers keep their state.
    void ReleaseTools() override;

    // Runs what a click on tool button `id` does once the button has toggled.
    void ChooseTool(WORD id);
    // Button `id` (1200-1221), or null.
    winlib::BitmapButton* Button(WORD id) const;
    bool Pressed(WORD id) const;

private:
    winlib::BitmapButton* buttons_[PALETTE_BUTTON_COUNT] = {};
};

}  // namespace vell::editor
