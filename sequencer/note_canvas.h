// The piano roll's drawing surface: the ruler with the play extents, the keyboard strip,
// the note area with the notes of the track, the velocity strip, and what is drawn over
// them by inversion (the play cursor, the time selection, a note being drawn). It takes
// the mouse for the view's tools.
#pragma once

#include <cstdint>
#include <map>

#include "platform/gdi.h"
#include "sequencer/piano_roll_geometry.h"
#include "winlib/canvas.h"

namespace vell::sequencer {

class PianoRoll;

constexpr UINT ROLL_AUTO_SCROLL_TIMER = 1;
constexpr UINT ROLL_AUTO_SCROLL_PERIOD = 250;  // ms

class NoteCanvas : public winlib::Canvas {
public:
    explicit NoteCanvas(PianoRoll* roll);
    ~NoteCanvas() override;

    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;
    void OnPaint(PAINTSTRUCT& paint) override;

    // The scale the picture is drawn at now.
    RollScale Scale() const;
    // Where tick 0 of the first shown bar lies: the keyboard strip's edge, or in the staff
    // style the room the clefs take (none without them).
    double TimeOrigin() const;
    bool ClefsShown() const;
    int NoteBottom() const { return height - ROLL_VELOCITY_STRIP; }
    // The pitch under pointer y, as the style maps it.
    int PointerPitch(int y) const;

    // The whole picture is drawn again at the next paint.
    void Redraw();
    // The inverted figures follow the state: shown, moved or taken away.
    void ShowInvertedFigures();
    // The play cursor.
    void StartCursor(std::int32_t tick);
    void MoveCursor(std::int32_t tick);
    void StopCursor();
    // Ends a drag as if the buttons had been let go, without making anything (the view
    // closes, or playback took over).
    void AbandonDrag();
    bool HasSelection() const { return shown && selectionStart >= 0 && selectionEnd >= 0; }

    PianoRoll* roll;
    int zoom = 1;
    int verticalOffset = 0;
    int keyboardWidth = 0;
    int noteTop = ROLL_NOTE_TOP;
    std::int32_t selectionStart = -1;
    std::int32_t selectionEnd = -1;
    bool selecting = false;
    bool shown = false;
    // The note being drawn.
    bool pending = false;
    std::int32_t pendingStart = 0;
    int pendingPitch = 0;
    std::int32_t pendingLength = 0;
    std::int32_t cursorTick = 0;
    bool playing = false;
    bool autoScrolling = false;
    int autoScrollDirection = 0;
    int highlight = -1;  // the pitch marked in the keyboard strip, -1 none

private:
    enum class Drag { None, Audition, Select, Draw, Erase, Velocity, VelocityErase };
    struct Figure {
        bool shown = false;
        RECT rect{};
        bool operator==(const Figure& other) const;
    };

    void DrawPicture(HDC dc);
    void DrawStaffStyle(HDC dc, const RollScale& scale);
    void DrawKeyboardStyle(HDC dc, const RollScale& scale, RollStyle style);
    void DrawKeyboardStrip(HDC dc, const RollScale& scale, RollStyle style);
    void DrawOctave(HDC dc, const RollScale& scale, int octave, int marked);
    void DrawNameRow(HDC dc, const RollScale& scale, int pitch, bool marked);
    void DrawNotes(HDC dc, const RollScale& scale, RollStyle style);
    void DrawExtentMarkers(HDC dc, const RollScale& scale);
    void DrawMarker(HDC dc, int resource, int x);
    void BlitResource(HDC dc, int resource, int x, int y, double xFactor, double yFactor);
    // The program's bitmaps the picture is made of, loaded once a canvas.
    HBITMAP Resource(int id);

    Figure CursorFigure() const;
    Figure SelectionFigure() const;
    Figure PendingFigure() const;
    void Invert(HDC dc, const Figure& figure, int kind);
    void InvertAll(HDC dc);

    void OnButtonDown(int button, int x, int y, WPARAM keys);
    void OnMouseMove(int x, int y);
    void OnButtonUp(int button, int x, int y);
    void OnTimer();
    void StartSelection(int x, bool extend);
    void StartAudition(int y);
    void SetExtent(int button, int x);
    void FollowAudition(int y);
    void PendingLengthTo(int x);
    void ApplyStrip(int x, int y, bool erase);
    void ShowPointer(int x, int y);
    void Highlight(int pitch);
    void CheckAutoScroll(int x);
    void StopAutoScroll();
    void StepAutoScroll();
    void FinishDrag(int x, int y);

    Drag drag_ = Drag::None;
    int dragButton_ = 0;
    int auditionPitch_ = -1;
    bool repaintPending_ = false;
    Figure cursorShown_, selectionShown_, pendingShown_;
    HBRUSH selectionBrush_ = 0;
    std::map<int, HBITMAP> bitmaps_;
};

}  // namespace vell::sequencer
