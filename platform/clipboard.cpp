// The clipboard: the old desktop's open/owner/viewer-chain model over Qt's clipboard.
// Formats are offered to other programs as MIME types; data read from another program
// is copied into global blocks the clipboard owns.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "platform/gdi.h"
#include "platform/gdi_internal.h"
#include "platform/name_keys.h"
#include "platform/user.h"
#include "platform/window_internal.h"

namespace {

constexpr const char* kTextMime = "text/plain";
constexpr const char* kDisplayTextMime = "application/x-vellumtide-display-text";
constexpr const char* kBitmapMime = "application/x-qt-image";  // Qt offers it as PNG and the like

struct Entry {
    HANDLE data = 0;  // 0: promised, rendered on request
};

// One record for the whole process. Handles in entries and foreign belong to the clipboard and are
// released through FreeData; a closed clipboard keeps both maps.
struct ClipboardState {
    bool open = false;
    HWND openedBy = 0;
    HWND owner = 0;
    bool changed = false;  // emptied during this opening
    // Set while the owner answers WM_RENDERFORMAT, which lets SetClipboardData work even with the
    // clipboard closed.
    bool rendering = false;
    std::map<UINT, Entry> entries;         // what this process put
    std::map<UINT, HANDLE> foreign;        // copies of another program's data
    std::map<UINT, std::string> names;     // registered formats
    HWND viewer = 0;                       // first of the viewer chain
    // Only compared with what Qt holds, never read through, since Qt deletes the offer when
    // another replaces it.
    const QMimeData* published = nullptr;  // our offer on Qt's clipboard, while it stands
    bool connected = false;
};

ClipboardState& State() {
    static ClipboardState state;
    return state;
}

// Qt's clipboard needs an application object, so one is made here if need be.
QClipboard* QtClipboard() {
    if (!vell::platform::HaveApplication()) vell::platform::EnsureApplication();
    return QGuiApplication::clipboard();
}

// Bitmaps are GDI objects and the other formats global blocks, so each needs its own release call.
// A promised format has no handle and nothing to free.
void FreeData(UINT format, HANDLE data) {
    if (!data) return;
    if (format == CF_BITMAP)
        DeleteObject(data);
    else
        GlobalFree(data);
}

void FreeForeign(ClipboardState& s) {
    for (auto& [format, data] : s.foreign) FreeData(format, data);
    s.foreign.clear();
}

// Keeps letters and digits in lower case and turns each run of other characters into one dash,
// with none at either end: "My  Clip #2!" becomes "my-clip-2".
std::string MimeSlug(const std::string& name) {
    std::string slug;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u))
            slug += static_cast<char>(std::tolower(u));
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return slug;
}

// "Vellumtide MIDI fragment" travels as "application/x-vellumtide-midi-fragment".
std::string MimeOf(UINT format) {
    switch (format) {
        case CF_TEXT:
            return kTextMime;
        case CF_DSPTEXT:
            return kDisplayTextMime;
        case CF_BITMAP:
            return kBitmapMime;
        default:
            break;
    }
    const ClipboardState& s = State();
    auto it = s.names.find(format);
    // A format with no registered name travels under its number, such as
    // "application/x-vellumtide-format-49200".
    if (it == s.names.end()) return "application/x-vellumtide-format-" + std::to_string(format);
    return "application/x-" + MimeSlug(it->second);
}

// The owner is expected to call SetClipboardData before SendMessage returns. If the owner window
// is gone, the promise stays unfilled.
void SendRenderFormat(UINT format) {
    ClipboardState& s = State();
    if (!s.owner || !IsWindow(s.owner)) return;
    s.rendering = true;
    SendMessage(s.owner, WM_RENDERFORMAT, format, 0);
    s.rendering = false;
}

HANDLE RenderedData(UINT format) {
    ClipboardState& s = State();
    auto it = s.entries.find(format);
    if (it == s.entries.end()) return 0;
    if (!it->second.data) SendRenderFormat(format);
    // Looked up afresh because the owner's code has just run and may have changed the map. A
    // promise it did not keep still reads as 0.
    it = s.entries.find(format);
    return it == s.entries.end() ? 0 : it->second.data;
}

// A block can be larger than its text, so textual data ends at the first zero byte: 16 bytes
// holding "abc" give 3. The count is bounded by the block size, in case no zero byte is there.
QByteArray BlockBytes(HANDLE block, bool textual) {
    const char* p = static_cast<const char*>(GlobalLock(block));
    if (!p) return QByteArray();
    qsizetype n = static_cast<qsizetype>(GlobalSize(block));
    if (textual) n = static_cast<qsizetype>(strnlen(p, static_cast<std::size_t>(n)));
    QByteArray bytes(p, n);
    GlobalUnlock(block);
    return bytes;
}

QImage BitmapImage(HBITMAP bitmap) {
    const vell::platform::GdiObject* object = vell::platform::FindObject(bitmap);
    if (!object || object->kind != vell::platform::GdiKind::Bitmap) return QImage();
    return object->image;
}

HBITMAP ImageBitmap(const QImage& image) {
    if (image.isNull()) return 0;
    return vell::platform::MakeBitmap(image.convertToFormat(QImage::Format_RGB32));
}

// Our offer on Qt's clipboard: formats are turned into bytes only when asked for, so a
// promised format is rendered by its owner at that moment.
class OfferedData : public QMimeData {
public:
    explicit OfferedData(std::vector<UINT> formats) : formats_(std::move(formats)) {}
    // Lists promised formats too, without rendering them.
    QStringList formats() const override {
        QStringList list;
        for (UINT f : formats_) list << QString::fromStdString(MimeOf(f));
        return list;
    }
    bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

protected:
    // Can send WM_RENDERFORMAT to the owner while another program waits for the data. An empty
    // QVariant means the format is not offered or could not be rendered.
    QVariant retrieveData(const QString& mime, QMetaType type) const override {
        for (UINT f : formats_) {
            if (QString::fromStdString(MimeOf(f)) != mime) continue;
            const HANDLE data = RenderedData(f);
            if (!data) return QVariant();
            if (f == CF_BITMAP) {
                const QImage image = BitmapImage(data);
                if (type.id() == QMetaType::QImage) return image;
                return image.isNull() ? QVariant() : QVariant(image);
            }
            const QByteArray bytes = BlockBytes(data, f == CF_TEXT || f == CF_DSPTEXT);
            if (f == CF_TEXT && type.id() == QMetaType::QString) return QString::fromUtf8(bytes);
            return bytes;
        }
        return QVariant();
    }

private:
    std::vector<UINT> formats_;
};

// Only the first viewer is told; passing the message along the chain is up to the viewers.
void NotifyViewers() {
    ClipboardState& s = State();
    if (s.viewer && IsWindow(s.viewer)) SendMessage(s.viewer, WM_DRAWCLIPBOARD, s.owner, 0);
}

// Another program took the clipboard: our data is gone, as the owner is told.
void OnQtClipboardChanged() {
    ClipboardState& s = State();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Qt signals our own offer as well, and that must not throw away the data just published.
    if (s.published && clipboard->mimeData() == s.published) return;
    FreeForeign(s);
    if (s.published) {
        // The offer and owner are cleared before the old owner is told, so a call back into the
        // clipboard from its handler no longer finds the offer standing.
        s.published = nullptr;
        const HWND oldOwner = s.owner;
        s.owner = 0;
        if (oldOwner && IsWindow(oldOwner)) SendMessage(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
        for (auto& [format, entry] : s.entries) FreeData(format, entry.data);
        s.entries.clear();
    }
    NotifyViewers();
}

// Connects once. The flag is set only on success, so a call made without a clipboard can be
// repeated later.
void ConnectToQt() {
    ClipboardState& s = State();
    if (s.connected) return;
    QClipboard* clipboard = QtClipboard();
    if (!clipboard) return;
    QObject::connect(clipboard, &QClipboard::dataChanged, [] { OnQtClipboardChanged(); });
    s.connected = true;
}

void Publish() {
    ClipboardState& s = State();
    QClipboard* clipboard = QtClipboard();
    if (!clipboard) return;
    std::vector<UINT> formats;
    for (auto& [format, entry] : s.entries) formats.push_back(format);
    auto* offer = new OfferedData(std::move(formats));
    // Recorded before setMimeData, because the change signal can arrive during that call and
    // OnQtClipboardChanged must recognise the offer as ours.
    s.published = offer;
    clipboard->setMimeData(offer);  // Qt owns it from here
}

// The first read of a format makes a copy and later reads return the same handle. It stays the
// clipboard's, valid until the contents change or are emptied, so callers must not free it.
HANDLE ReadForeign(UINT format) {
    ClipboardState& s = State();
    if (auto it = s.foreign.find(format); it != s.foreign.end()) return it->second;
    QClipboard* clipboard = QtClipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime) return 0;
    HANDLE data = 0;
    if (format == CF_BITMAP) {
        if (!mime->hasImage()) return 0;
        data = ImageBitmap(qvariant_cast<QImage>(mime->imageData()));
    } else {
        QByteArray bytes;
        if (format == CF_TEXT) {
            if (!mime->hasText()) return 0;
            bytes = mime->text().toUtf8();
        } else {
            const QString type = QString::fromStdString(MimeOf(format));
            if (!mime->hasFormat(type)) return 0;
            bytes = mime->data(type);
        }
        const bool textual = format == CF_TEXT || format == CF_DSPTEXT;
        data = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size() + (textual ? 1 : 0)));
        if (!data) return 0;
        std::memcpy(GlobalLock(data), bytes.constData(), static_cast<std::size_t>(bytes.size()));
        GlobalUnlock(data);
    }
    if (data) s.foreign[format] = data;
    return data;
}

bool OurOfferStands() {
    ClipboardState& s = State();
    return s.published && QtClipboard() && QtClipboard()->mimeData() == s.published;
}

}  // namespace

BOOL OpenClipboard(HWND window) {
    ClipboardState& s = State();
    // The window that has it open may open it again, keeping the changes made so far; a different
    // window is refused.
    if (s.open) return s.openedBy == window ? TRUE : FALSE;
    ConnectToQt();
    s.open = true;
    s.openedBy = window;
    s.changed = false;
    return TRUE;
}

BOOL CloseClipboard() {
    ClipboardState& s = State();
    if (!s.open) return FALSE;
    // Closed before publishing, so a viewer can open the clipboard while handling
    // WM_DRAWCLIPBOARD. Waiting until now also puts all the formats set during one opening into a
    // single offer.
    s.open = false;
    s.openedBy = 0;
    if (s.changed) {
        s.changed = false;
        Publish();
        NotifyViewers();
    }
    return TRUE;
}

BOOL EmptyClipboard() {
    ClipboardState& s = State();
    if (!s.open) return FALSE;
    const HWND oldOwner = s.owner;
    // The old owner hears of it while its data still exists; only then are the handles freed and
    // the opening window made owner.
    if (oldOwner && IsWindow(oldOwner)) SendMessage(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
    for (auto& [format, entry] : s.entries) FreeData(format, entry.data);
    s.entries.clear();
    FreeForeign(s);
    s.owner = s.openedBy;
    s.changed = true;
    return TRUE;
}

// Takes over the handle, which the clipboard later frees. A handle of 0 promises the format, to be
// rendered by the owner when someone asks.
HANDLE SetClipboardData(UINT format, HANDLE data) {
    ClipboardState& s = State();
    if (format == 0 || (!s.open && !s.rendering)) return 0;
    // An answer to WM_RENDERFORMAT is left out, since it fills in the standing offer and must not
    // cause a new one.
    if (s.open && !s.changed && !s.rendering) {
        // Adding to what another program offers: we take the clipboard over, as Empty would.
        if (!OurOfferStands()) {
            s.entries.clear();
            FreeForeign(s);
            s.owner = s.openedBy;
        }
        s.changed = true;
    }
    Entry& entry = s.entries[format];
    // Setting the same handle again must not free it, as the entry goes on using it.
    if (entry.data && entry.data != data) FreeData(format, entry.data);
    entry.data = data;
    return data;
}

HANDLE GetClipboardData(UINT format) {
    ClipboardState& s = State();
    if (!s.open) return 0;
    // Data set during this opening is not on Qt's clipboard until it closes, so it is read from
    // entries directly.
    if (s.changed || OurOfferStands()) return RenderedData(format);
    return ReadForeign(format);
}

BOOL IsClipboardFormatAvailable(UINT format) {
    ClipboardState& s = State();
    // Promised formats count as available and are not rendered for the question. The clipboard
    // need not be open.
    if (s.changed || OurOfferStands()) return s.entries.count(format) ? TRUE : FALSE;
    QClipboard* clipboard = QtClipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime) return FALSE;
    if (format == CF_TEXT) return mime->hasText() ? TRUE : FALSE;
    if (format == CF_BITMAP) return mime->hasImage() ? TRUE : FALSE;
    return mime->hasFormat(QString::fromStdString(MimeOf(format))) ? TRUE : FALSE;
}

// The number is derived from the name alone, so every process agrees on it.
UINT RegisterClipboardFormat(LPCSTR name) {
    if (!name || !*name) return 0;
    // Hashing the lower-case name gives spellings that differ only in case the same starting
    // number.
    const std::string lower = vell::platform::LowerCase(name);
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : lower) hash = (hash ^ c) * 16777619u;
    ClipboardState& s = State();
    // Keeps the number within 0xC000 to 0xFFFF: a hash of 0x12345 leaves 0x2345, giving 0xE345.
    UINT format = 0xC000 + hash % 0x4000;
    for (unsigned tries = 0; tries < 0x4000; ++tries) {
        auto it = s.names.find(format);
        if (it == s.names.end()) {
            s.names[format] = name;
            return format;
        }
        if (vell::platform::EqualNoCase(it->second, name)) return format;
        // When another name holds the number, the next is tried, wrapping from 0xFFFF to 0xC000.
        // After 0x4000 tries the whole range is taken and the result is 0.
        format = format == 0xFFFF ? 0xC000 : format + 1;
    }
    return 0;
}

// Knows registered names only, so CF_TEXT and the like give 0. A long name is cut to leave room
// for the terminator: "Fragment" into 5 bytes gives "Frag" and returns 4.
int GetClipboardFormatName(UINT format, LPSTR buffer, int size) {
    const ClipboardState& s = State();
    auto it = s.names.find(format);
    if (it == s.names.end() || !buffer || size <= 0) return 0;
    const int n = std::min(static_cast<int>(it->second.size()), size - 1);
    std::memcpy(buffer, it->second.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

HWND GetClipboardOwner() {
    return State().owner;
}

// Puts the window at the head of the chain and returns the former head, which the new viewer must
// keep in order to pass messages on. The immediate WM_DRAWCLIPBOARD lets it show the present
// contents.
HWND SetClipboardViewer(HWND window) {
    ClipboardState& s = State();
    ConnectToQt();
    const HWND next = s.viewer && IsWindow(s.viewer) ? s.viewer : 0;
    s.viewer = window;
    if (window) SendMessage(window, WM_DRAWCLIPBOARD, s.owner, 0);
    return next;
}

// Only the head is known here. To remove a viewer further down, the head gets WM_CHANGECBCHAIN and
// the viewers relink themselves.
BOOL ChangeClipboardChain(HWND window, HWND next) {
    ClipboardState& s = State();
    if (s.viewer == window) {
        s.viewer = next;
        return TRUE;
    }
    if (s.viewer && IsWindow(s.viewer))
        SendMessage(s.viewer, WM_CHANGECBCHAIN, window, static_cast<LPARAM>(next));
    return TRUE;
}

HWND GetClipboardViewer() {
    return State().viewer;
}
