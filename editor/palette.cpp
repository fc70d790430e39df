/*
 * Builds the tool window and turns clicks on its buttons into insert-mode calls on StaffView. A
 * button toggles itself and then sends WM_COMMAND; HandleMessage passes tool identifiers to
 * ChooseTool, which releases the other tools and enters or leaves insert mode. Modifier clicks
 * need no action, because their state is read through Modifiers when something is inserted. The
 * identifiers are consecutive, and the array index, placement and tool index are all derived from
 * them, so their order matters.
 */
#include "editor/palette.h"

namespace vell::editor {

using namespace vell::winlib;

namespace {

constexpr int kMenuColour = 4;  // COLOR_MENU
constexpr int kBitmapOffset = 1900;
constexpr int kLeftColumn = 15;
constexpr int kRightColumn = 71;
constexpr int kButtonWidth = 52;
constexpr int kModifierHeight = 20;
constexpr int kToolHeight = 52;
constexpr int kClefHeight = 60;
// The modifiers take up 4 to 44. Seven tools from here reach 48 + 7 * 52 = 412, just above the
// clefs at 416, whose two rows end at 536, inside the client height of 540.
constexpr int kToolTop = 48;
constexpr int kClefTop = 416;
// The buttons reach x 123; the narrower window of the original layout (104) cut the
// right-hand column off, so the window takes the left margin again on the right.
constexpr int kPaletteWidth = 71 + 52 + 15;
constexpr int kPaletteClientHeight = 540;

struct Placement {
    WORD id;
    int x, y, height;
};

// Chords fill the left column and rests the right, by duration: identifier 1209 is rest 2, so it
// stands at x 71, y 48 + 2 * 52 = 152.
Placement PlacementOf(WORD id) {
    if (id >= PALETTE_CHORD_FIRST && id < PALETTE_REST_FIRST)
        return {id, kLeftColumn, kToolTop + kToolHeight * (id - PALETTE_CHORD_FIRST), kToolHeight};
    if (id >= PALETTE_REST_FIRST && id < PALETTE_TREBLE)
        return {id, kRightColumn, kToolTop + kToolHeight * (id - PALETTE_REST_FIRST), kToolHeight};
    switch (id) {
        case PALETTE_TREBLE:
            return {id, kLeftColumn, kClefTop, kClefHeight};
        case PALETTE_ALTO:
            return {id, kRightColumn, kClefTop, kClefHeight};
        case PALETTE_TENOR:
            return {id, kLeftColumn, kClefTop + kClefHeight, kClefHeight};
        case PALETTE_BASS:
            return {id, kRightColumn, kClefTop + kClefHeight, kClefHeight};
        case PALETTE_SHARP:
            return {id, kLeftColumn, 4, kModifierHeight};
        case PALETTE_FLAT:
            return {id, kRightColumn, 4, kModifierHeight};
        case PALETTE_NATURAL:
            return {id, kLeftColumn, 24, kModifierHeight};
        default:
            return {id, kRightColumn, 24, kModifierHeight};  // the dot
    }
}

bool IsTool(WORD id) {
    return id >= PALETTE_CHORD_FIRST && id < PALETTE_CHORD_FIRST + PALETTE_TOOL_COUNT;
}

}  // namespace

InsertTool PaletteToolFor(WORD id) {
    if (id >= PALETTE_CHORD_FIRST && id < PALETTE_REST_FIRST)
        return {TOOL_CHORD, TABLE_DURATION, id - PALETTE_CHORD_FIRST};
    if (id >= PALETTE_REST_FIRST && id < PALETTE_TREBLE)
        return {TOOL_REST, TABLE_REST, id - PALETTE_REST_FIRST};
    switch (id) {
        case PALETTE_TREBLE:
            return {TOOL_CLEF, TABLE_CLEF, 0};
        // The index follows the clef table and not the button order: alto is 2, tenor 1.
        case PALETTE_ALTO:
            return {TOOL_CLEF, TABLE_CLEF, 2};
        case PALETTE_TENOR:
            return {TOOL_CLEF, TABLE_CLEF, 1};
        case PALETTE_BASS:
            return {TOOL_CLEF, TABLE_CLEF, 3};
        default:
            return {};
    }
}

Palette::Palette(WindowObject* frame)
    : Window(frame, "Palette", (frame ? frame->width : 0) + 8, 0, kPaletteWidth,
             GetSystemMetrics(SM_CYCAPTION) + kPaletteClientHeight, nullptr) {
    // No close box: the frame holds the palette for its whole life.
    style = WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE;
    for (int i = 0; i < PALETTE_BUTTON_COUNT; ++i) {
        const WORD id = static_cast<WORD>(PALETTE_CHORD_FIRST + i);
        const Placement at = PlacementOf(id);
        auto* button = new BitmapButton(this, id, id + kBitmapOffset, BitmapButton::Toggle);
        button->Move(at.x, at.y, kButtonWidth, at.height);
        buttons_[i] = button;
    }
    // Registered last, once the buttons that Modifiers reads are in place.
    StaffView::SetToolSource(this);
}

Palette::~Palette() {
    // Views must not go on asking a palette that is gone.
    StaffView::SetToolSource(nullptr);
}

void Palette::FillClass(WNDCLASS& cls) {
    Window::FillClass(cls);
    // Windows takes a system colour as a class brush when it is given as index plus one. The base
    // call comes first, or it could overwrite this.
    cls.hbrBackground = static_cast<HBRUSH>(kMenuColour + 1);
}

LPCSTR Palette::ClassName() const {
    // The background belongs to the window class, so this window needs a class name of its own.
    return "VellumtidePalette";
}

BitmapButton* Palette::Button(WORD id) const {
    if (id < PALETTE_CHORD_FIRST || id >= PALETTE_CHORD_FIRST + PALETTE_BUTTON_COUNT)
        return nullptr;
    // A button whose window has gone has deleted itself and left our children.
    BitmapButton* button = buttons_[id - PALETTE_CHORD_FIRST];
    // The stored pointer is compared with the live children and not followed, so a stale one does
    // no harm and gives null.
    ChildList::Cursor cursor(children);
    while (WindowObject* child = cursor.Next())
        if (child == button) return button;
    return nullptr;
}

bool Palette::Pressed(WORD id) const {
    const BitmapButton* button = Button(id);
    return button && button->pressed;
}

InsertModifiers Palette::Modifiers() {
    InsertModifiers modifiers;
    modifiers.dotted = Pressed(PALETTE_DOT);
    // The values are bits and may combine: sharp and natural together give 5.
    modifiers.accidentals = (Pressed(PALETTE_SHARP) ? 1 : 0) + (Pressed(PALETTE_FLAT) ? 2 : 0) +
                            (Pressed(PALETTE_NATURAL) ? 4 : 0);
    return modifiers;
}

void Palette::ReleaseTools() {
    for (int i = 0; i < PALETTE_TOOL_COUNT; ++i)
        if (BitmapButton* button = Button(static_cast<WORD>(PALETTE_CHORD_FIRST + i)))
            button->SetPressed(FALSE);
}

void Palette::ChooseTool(WORD id) {
    if (!IsTool(id)) return;
    // The tools behave as one radio group although each button is a toggle. A second click on the
    // same tool leaves it released, which ends insert mode below.
    for (int i = 0; i < PALETTE_TOOL_COUNT; ++i) {
        const WORD other = static_cast<WORD>(PALETTE_CHORD_FIRST + i);
        if (other == id) continue;
        if (BitmapButton* button = Button(other)) button->SetPressed(FALSE);
    }
    // Until a view has painted there is no score to insert into.
    if (!CurrentDrawingContext().score) return;
    if (Pressed(id)) {
        const InsertTool tool = PaletteToolFor(id);
        RequestSelectionReset();
        StaffView::EnterInsertMode();
        StaffView::SetInsertTool(tool.kind, tool.table, tool.index);
    } else {
        StaffView::LeaveInsertMode();
    }
}

MessageResult Palette::HandleMessage(const MessageRecord& msg) {
    if (msg.message == WM_COMMAND) {
        const WORD command = LOWORD(msg.wParam);
        if (IsTool(command)) {
            ChooseTool(command);
            return 0;
        }
        // The modifiers only toggle themselves.
        if (command >= PALETTE_SHARP && command <= PALETTE_DOT) return 0;
    }
    // Answering here keeps the default handling from destroying the window.
    if (msg.message == WM_CLOSE) return 0;
    return Window::HandleMessage(msg);
}

}  // namespace vell::editor
