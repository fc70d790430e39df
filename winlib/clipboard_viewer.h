// A hidden canvas in the clipboard viewer chain that puts and gets clipboard data.
#pragma once

#include <initializer_list>

#include "winlib/canvas.h"

namespace vell::winlib {

class ClipboardViewer : public Canvas {
public:
    struct Format {
        UINT format;     // 0 ends the list
        BOOL renderNow;  // 0: rendered only when asked for
    };

    explicit ClipboardViewer(WindowObject* parent);
    ~ClipboardViewer() override;

    void Create() override;
    MessageResult HandleMessage(const MessageRecord& msg) override;
    // Slots 16-19.
    virtual HANDLE Render(UINT format, void* data);
    virtual HANDLE HandleOf(void* data);
    virtual void OnClear();
    virtual void OnClipboardChanged();

    BOOL Open(BOOL report);
    void Clear();
    BOOL Put(void* data, std::initializer_list<Format> formats);
    // The clipboard's data of `format`, locked; the clipboard stays open for the caller,
    // who unlocks the memory and closes the clipboard. Null, with the clipboard closed,
    // when it cannot be opened or holds nothing of that format.
    void* Get(UINT format);

    HWND nextViewer = 0;
    HANDLE dataHandle = 0;
};

}  // namespace vell::winlib
