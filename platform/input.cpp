// Keyboard and pointer input: Qt key events become WM_KEYDOWN/WM_CHAR in the queue so the
// program's loop sees every key before any control does; virtual keys, characters, key
// state, beeps, system metrics and colours.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <array>
#include <memory>
#include <mutex>

#include "platform/gdi.h"
#include "platform/message_queue_internal.h"
#include "platform/testing_windows.h"
#include "platform/window_private.h"

namespace vell::platform {
namespace {

// lParam of key messages: bits 0-15 repeat count, 16-23 the slot of the saved Qt event,
// 25 a saved event exists, 26-28 Ctrl/Shift/Alt at the time of the key, 30 repeat, 31 up.
constexpr LPARAM kNative = 1 << 25;
constexpr LPARAM kCtrl = 1 << 26;
constexpr LPARAM kShift = 1 << 27;
constexpr LPARAM kAlt = 1 << 28;

// One key event held back while its message travels through the queue. FilterKey fills it,
// TranslateMessage decides which message will deliver it, and ReplayKey sends it on and drops the
// event.
struct SavedKey {
    std::unique_ptr<QKeyEvent> event;
    // Becomes null by itself when the widget is destroyed before its message is handled, and
    // ReplayKey then gives up.
    QPointer<QWidget> receiver;
    // The WM_CHAR code, or -1 when the key makes no character.
    int character = -1;
    QByteArray typed;  // the host's UTF-8 bytes of a typed character, one WM_CHAR each
    // Set once a character message has been made from the key press, so that message and not the
    // key-down hands the event to the widget.
    bool deliverOnChar = false;
    DWORD time = 0;  // when it was queued: a slot reused by a later key no longer matches
};

// Only beeps has a lock; the other fields are read and written without one, so key handling has to
// stay on a single thread.
struct InputState {
    // Used as a ring: the 257th key overwrites the first slot, whether or not its message has been
    // handled.
    std::array<SavedKey, 256> saved;
    unsigned next = 0;
    // True while ReplayKey is sending an event, so that FilterKey lets it pass instead of queuing
    // it again.
    bool replaying = false;
    Qt::KeyboardModifiers modifiers;
    LPARAM keyBits = 0;  // modifiers of the key message being handled
    std::mutex beepMutex;
    std::vector<UINT> beeps;
};

InputState& I() {
    static InputState s;
    return s;
}

LPARAM ModifierBits(Qt::KeyboardModifiers m) {
    LPARAM bits = 0;
    if (m & Qt::ControlModifier) bits |= kCtrl;
    if (m & Qt::ShiftModifier) bits |= kShift;
    if (m & Qt::AltModifier) bits |= kAlt;
    return bits;
}

// Null for key messages without kNative, such as those posted by code. The 8-bit mask keeps the
// index within the 256 slots.
SavedKey* SlotFor(LPARAM lParam) {
    if (!(lParam & kNative)) return nullptr;
    return &I().saved[static_cast<std::size_t>((lParam >> 16) & 0xFF)];
}

// The character a virtual key makes without a saved Qt event (keys posted by code).
int CharacterForVirtualKey(UINT vk, bool ctrl, bool shift) {
    // Letter key codes equal the ASCII capitals: 'C' (67) gives 3 with Ctrl, 67 with Shift and 99
    // alone.
    if (vk >= 'A' && vk <= 'Z')
        return ctrl ? static_cast<int>(vk - 'A' + 1) : static_cast<int>(shift ? vk : vk + 32);
    if (vk >= '0' && vk <= '9' && !ctrl) return static_cast<int>(vk);
    switch (vk) {
        case VK_RETURN:
            return 13;
        case VK_BACK:
            return 8;
        case VK_TAB:
            return 9;
        case VK_ESCAPE:
            return 27;
        case VK_SPACE:
            return 32;
        case VK_CANCEL:
            return ctrl ? 3 : -1;
        default:
            return -1;
    }
}

}  // namespace

// Maps a Qt key to a virtual key code, or 0 when there is none. 0 does not stop a key from being
// queued: FilterKey still posts a press that makes a character.
UINT VirtualKeyFromQt(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Cancel:
            return VK_CANCEL;
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as a key of its own; here both are VK_TAB, and Shift is told from
        // the modifier bits.
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Pause:
            return VK_PAUSE;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Comma:
        // The shifted and unshifted signs share one code, because a virtual key names the key and
        // not the character.
        case Qt::Key_Less:
            return VK_OEM_COMMA;
        case Qt::Key_Period:
        case Qt::Key_Greater:
            return VK_OEM_PERIOD;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return VK_OEM_MINUS;
        default:
            return 0;
    }
}

// Computed here rather than taken from Qt, whose text for Ctrl+letter differs by platform.
int CharacterFor(int key, Qt::KeyboardModifiers mods, const QString& text) {
    const bool ctrl = mods & Qt::ControlModifier;
    // Ctrl+A gives 1 and Ctrl+Z gives 26.
    if (ctrl && key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
    if (ctrl) {
        switch (key) {
            case Qt::Key_BracketLeft:
                return 27;
            case Qt::Key_Backslash:
                return 28;
            case Qt::Key_BracketRight:
                return 29;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                return 10;  // Ctrl+Enter is line feed on the platform
            default:
                // Any other key with Ctrl makes no character, even when Qt supplies text for it.
                return -1;
        }
    }
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
            return 9;
        case Qt::Key_Escape:
            return 27;
        default:
            break;
    }
    // Keys without text, such as arrows, make no character and end here.
    if (text.isEmpty()) return -1;
    const QByteArray bytes = text.toUtf8();
    // one byte of the host's text per WM_CHAR; multi-byte characters go to controls whole
    return static_cast<unsigned char>(bytes[0]);
}

void NoteModifiers(Qt::KeyboardModifiers m) {
    I().modifiers = m;
}

// Turns a Qt key event into a queued message and returns true, or returns false when the event
// should go on through Qt as usual. The event is copied into a slot whose index travels in lParam,
// so that ReplayKey can later give the widget the same key.
bool FilterKey(QWidget* receiver, QKeyEvent* e) {
    InputState& s = I();
    // This is the copy sent by ReplayKey; capturing it would queue the same key without end.
    if (s.replaying) return false;
    // An open menu keeps the keyboard, as the desktop's menu loop does: its letters,
    // arrows and Escape reach it directly (a key it passes on goes to its menu bar), and
    // no accelerator acts behind it.
    if (qobject_cast<QMenu*>(QApplication::activePopupWidget())) return false;
    const HWND target = WindowFromWidget(receiver);
    // The widget belongs to no window that could receive the message.
    if (target == 0) return false;
    const UINT vk = VirtualKeyFromQt(e->key());
    // bare modifiers stay with Qt, so Alt alone still reaches the menu bar
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
        NoteModifiers(e->modifiers());
        return false;
    }
    const bool press = e->type() == QEvent::KeyPress;
    // Only presses make characters; a release carries -1.
    const int ch = press ? CharacterFor(e->key(), e->modifiers(), e->text()) : -1;
    // A semicolon press has no virtual key here but has character 59, so it is queued with wParam
    // 0 and the slot supplies the character. Its release has neither and stays with Qt.
    if (vk == 0 && ch < 0) return false;  // nothing the program could name
    NoteModifiers(e->modifiers());
    // The index must fit the eight lParam bits kept for it, so the count wraps: 256 becomes slot 0
    // again.
    const unsigned index = s.next++ & 0xFF;
    SavedKey& slot = s.saved[index];
    // A copy is needed because Qt's event does not outlive its delivery, while the message is
    // handled later.
    slot.event = std::make_unique<QKeyEvent>(
        e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
        e->nativeModifiers(), e->text(), e->isAutoRepeat(), static_cast<quint16>(e->count()));
    slot.receiver = receiver;
    slot.character = ch;
    // Kept only when the first byte is not ASCII; TranslateMessage then sends the bytes one by
    // one.
    slot.typed = (ch >= 0x80) ? e->text().toUtf8() : QByteArray();
    slot.deliverOnChar = false;
    slot.time = 0;
    const bool alt = e->modifiers() & Qt::AltModifier;
    // Ctrl+Shift+S in slot 5 gives 0x0E050001: count 1, slot 5 in bits 16-23, then bits 25, 26 and
    // 27.
    LPARAM lp = 1 | (static_cast<LPARAM>(index) << 16) | kNative | ModifierBits(e->modifiers());
    if (e->isAutoRepeat()) lp |= 1 << 30;
    UINT message;
    if (press) {
        message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    } else {
        message = alt ? WM_SYSKEYUP : WM_KEYUP;
        // Sets bits 30 and 31 together. The constant is unsigned because 3 << 30 does not fit a
        // signed int.
        lp |= static_cast<LPARAM>(3u << 30);
    }
    // Bit 29 is the context code of Win32 key messages, separate from kAlt in bit 28.
    if (alt) lp |= 1 << 29;
    // The time returned for the message identifies this use of the slot; ReplayKey compares it
    // with the time of the message being handled.
    slot.time = PostInputMessage(target, message, vk, lp);
    return true;
}

// Sends the saved event to the widget it was meant for, at most once per key. Plain keys go out on
// the key-down or key-up, and keys that were translated go out on their character message.
void ReplayKey(UINT message, LPARAM lParam) {
    SavedKey* slot = SlotFor(lParam);
    // Gives up when the message has no saved event, the event was already delivered, the widget is
    // gone, or the slot now belongs to another key.
    if (!slot || !slot->event || !slot->receiver || slot->time != GetMessageTime()) return;
    const bool isChar = message == WM_CHAR || message == WM_SYSCHAR;
    const bool isDown = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    if (isDown && slot->deliverOnChar) return;  // the WM_CHAR made from it delivers it
    // The character was not made by TranslateMessage from this slot, so it must not deliver the
    // key.
    if (isChar && !slot->deliverOnChar) return;
    InputState& s = I();
    s.replaying = true;
    QKeyEvent copy(slot->event->type(), slot->event->key(), slot->event->modifiers(),
                   slot->event->nativeScanCode(), slot->event->nativeVirtualKey(),
                   slot->event->nativeModifiers(), slot->event->text(), slot->event->isAutoRepeat(),
                   static_cast<quint16>(slot->event->count()));
    // sendEvent runs the handlers before it returns, so the flag covers the whole delivery.
    QApplication::sendEvent(slot->receiver, &copy);
    s.replaying = false;
    // Dropping the event prevents a second delivery: for "é" the first of the two character
    // messages sends the whole key, and the second finds no event.
    if (isChar || message == WM_KEYUP || message == WM_SYSKEYUP)
        slot->event.reset();
    else if (isDown)
        slot->event.reset();
}

void NoteKeyMessage(const MSG& msg) {
    // A single range test works because the key and character messages have consecutive numbers.
    if (msg.message >= WM_KEYDOWN && msg.message <= WM_SYSCHAR) I().keyBits = msg.lParam;
}

// Without a real window system (tests) the pointer is where the last mouse event put it.
QPoint LastCursorPosition() {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        const long packed = LastNotedCursor();
        // Both halves are sign-extended, so a packed 0x0014FFF6 reads as (-10, 20).
        return QPoint(GET_X_LPARAM(packed), GET_Y_LPARAM(packed));
    }
    return QCursor::pos();
}

}  // namespace vell::platform

using namespace vell::platform;

// Puts the character message for a key-down at the front of the queue and returns TRUE, or FALSE
// when the key makes no character. The saved slot supplies the character if there is one;
// otherwise it is worked out from the virtual key and the modifier bits.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    int ch;
    SavedKey* slot = SlotFor(msg->lParam);
    if (slot && slot->event) {
        ch = slot->character;
        // From here the key-down no longer delivers the event. Keys without a character leave this
        // unset and go out on the key-down.
        if (ch >= 0) slot->deliverOnChar = true;
    } else {
        ch = CharacterForVirtualKey(static_cast<UINT>(msg->wParam), msg->lParam & kCtrl,
                                    msg->lParam & kShift);
    }
    if (ch < 0) return FALSE;
    const UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Each post goes to the front, so the bytes are posted last to first: for C3 A9, A9 goes in
    // first and C3 ends up ahead of it.
    if (slot && slot->typed.size() > 1) {
        // each byte of a multi-byte character, in order, ahead of everything else
        for (qsizetype i = slot->typed.size() - 1; i >= 0; --i)
            PostFrontMessage(msg->hwnd, message, static_cast<unsigned char>(slot->typed[i]),
                             msg->lParam, msg->time);
        return TRUE;
    }
    // Keeping the key's lParam and time lets ReplayKey find the slot from the character message
    // and pass its time check.
    PostFrontMessage(msg->hwnd, message, static_cast<WPARAM>(ch), msg->lParam, msg->time);
    return TRUE;
}

// Knows Ctrl, Shift and Alt only; any other key answers 0, and the toggle bit is not reported.
short GetKeyState(int vk) {
    const LPARAM bits = I().keyBits;
    const Qt::KeyboardModifiers live = I().modifiers;
    bool down = false;
    switch (vk) {
        case VK_CONTROL:
            down = (bits & kCtrl) || (live & Qt::ControlModifier);
            break;
        case VK_SHIFT:
            down = (bits & kShift) || (live & Qt::ShiftModifier);
            break;
        case VK_MENU:
            down = (bits & kAlt) || (live & Qt::AltModifier);
            break;
        default:
            break;
    }
    // The high bit makes the short negative, which is what callers testing for a value below zero
    // rely on.
    return down ? static_cast<short>(0x8000) : 0;
}

BOOL MessageBeep(UINT type) {
    {
        // The beep is recorded before the check for an application, so TakeBeeps reports it even
        // when no sound is made. The lock is released before Qt is called.
        std::lock_guard<std::mutex> lock(I().beepMutex);
        I().beeps.push_back(type);
    }
    if (HaveApplication() && !std::getenv("VELL_QUIET_BEEP")) QApplication::beep();
    return TRUE;
}

std::vector<UINT> vell::testing::TakeBeeps() {
    std::lock_guard<std::mutex> lock(I().beepMutex);
    std::vector<UINT> out;
    // Swapping empties the record, so the next call returns only later beeps.
    out.swap(I().beeps);
    return out;
}

int GetSystemMetrics(int index) {
    // The style and screen queries below need a QApplication.
    EnsureApplication();
    QStyle* style = QApplication::style();
    QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen, a size of 1024 by 768 is assumed.
    const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // once a frame is shown, the window manager's own decorations are the truth
    int frameX = 0, frameY = 0, caption = 0;
    // Only the caption and frame metrics are answered from measurements; other indexes, and these
    // until a measurement exists, go on to the switch.
    if (MeasuredDecorations(&frameX, &frameY, &caption)) {
        if (index == SM_CYCAPTION) return caption;
        if (index == SM_CXFRAME) return std::max(1, frameX);
        if (index == SM_CYFRAME) return std::max(1, frameY);
    }
    switch (index) {
        case SM_CXSCREEN:
            return geometry.width();
        case SM_CYSCREEN:
            return geometry.height();
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
            return style->pixelMetric(QStyle::PM_ScrollBarExtent);
        case SM_CYCAPTION:
            return style->pixelMetric(QStyle::PM_TitleBarHeight);
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return std::max(1, style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth));
        case SM_CYMENU: {
            // The height comes from a throwaway menu bar with one entry, so it follows the current
            // style and font.
            QMenuBar probe;
            probe.addMenu(QStringLiteral("&File"));
            return probe.sizeHint().height();
        }
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CXMENUCHECK:
        case SM_CYMENUCHECK:
            return style->pixelMetric(QStyle::PM_IndicatorWidth);
        default:
            return 0;
    }
}

DWORD GetSysColor(int index) {
    EnsureApplication();
    // Read afresh on each call, so a palette change shows at the next query.
    const QPalette pal = QApplication::palette();
    QColor c;
    switch (index) {
        case COLOR_WINDOW:
            c = pal.color(QPalette::Base);
            break;
        case COLOR_MENU:
        case COLOR_BTNFACE:
        case COLOR_SCROLLBAR:
            c = pal.color(QPalette::Button);
            break;
        case COLOR_WINDOWTEXT:
        case COLOR_MENUTEXT:
        case COLOR_BTNTEXT:
            c = pal.color(QPalette::WindowText);
            break;
        case COLOR_BTNSHADOW:
            c = pal.color(QPalette::Dark);
            break;
        case COLOR_BTNHIGHLIGHT:
            c = pal.color(QPalette::Light);
            break;
        case COLOR_GRAYTEXT:
            // Taken from the palette's disabled group, unlike the other colours here.
            c = pal.color(QPalette::Disabled, QPalette::Text);
            break;
        case COLOR_ACTIVECAPTION:
            c = pal.color(QPalette::Highlight);
            break;
        case COLOR_INACTIVECAPTION:
            c = pal.color(QPalette::Mid);
            break;
        case COLOR_BACKGROUND:
            c = pal.color(QPalette::Window);
            break;
        case COLOR_WINDOWFRAME:
            // Fixed, whatever the palette says.
            c = Qt::black;
            break;
        default:
            c = pal.color(QPalette::Window);
            break;
    }
    // Alpha is dropped. A COLORREF holds red in its low byte, so pure red is 0x000000FF.
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()),
               static_cast<BYTE>(c.blue()));
}
