// The frame's MIDI fragment clipboard: runs of events go to the system clipboard as a
// "Vellumtide MIDI fragment" with its text form beside it, and come back as new lists.
#pragma once

#include "midi/list.h"
#include "winlib/clipboard_viewer.h"

namespace vell::sequencer {

class FragmentClipboard : public winlib::ClipboardViewer {
public:
    // `frame` is told (its NoFragment condition cleared) once a fragment is on the clipboard.
    explicit FragmentClipboard(winlib::Window* frame);
    ~FragmentClipboard() override;

    HANDLE Render(UINT format, void* data) override;
    // A fragment another program (or another sequencer) put on the clipboard enables
    // Paste too; nothing greys it again, and a Paste of something else says so.
    void OnClipboardChanged() override;

    // Puts the events from `first` to the end of its list on the clipboard; false, after
    // saying why, when nothing was put there.
    bool Copy(ListNode* first, int division);
    // A new list of the clipboard's fragment with its times relative to its first event, at
    // `division`; null, after saying why, when the clipboard has none.
    ListNode* Paste(int division);

    UINT fragmentFormat = 0;

private:
    void Report(const char* text, UINT flags);
    winlib::Window* frame_;
    HGLOBAL fragment_ = 0;
    HGLOBAL text_ = 0;
};

}  // namespace vell::sequencer
