/*
 * Moves a run of sequencer events to and from the Windows clipboard, as a private format plus a
 * display text. Copying renders both forms into the two global memory blocks the object holds, and
 * Render hands them over when the clipboard collects them. Pasting decodes the private block into
 * a new event list. The frame methods at the end supply the piece's division, and give false or
 * null without a clipboard object.
 */
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/fragment.h"
#include "sequencer/fragment_clipboard.h"
#include "sequencer/patch_map.h"
#include "sequencer/sequencer_frame.h"

namespace vell::sequencer {

using namespace vell::winlib;

FragmentClipboard::FragmentClipboard(Window* frame)
    : ClipboardViewer(frame),
      fragmentFormat(RegisterClipboardFormat(FRAGMENT_FORMAT_NAME)),
      frame_(frame) {}

FragmentClipboard::~FragmentClipboard() {
    if (fragment_) GlobalFree(fragment_);
    if (text_) GlobalFree(text_);
}

HANDLE FragmentClipboard::Render(UINT format, void*) {
    // Both blocks are made before the clipboard is touched, so a failure offers nothing.
    HGLOBAL block = 0;
    // The swap hands the block over and leaves the member at 0, so neither Copy's cleanup nor the
    // destructor frees it again.
    if (format == fragmentFormat) std::swap(block, fragment_);
    if (format == CF_DSPTEXT) std::swap(block, text_);
    return block;
}

void FragmentClipboard::OnClipboardChanged() {
    if (frame_ && frame_->handle && IsClipboardFormatAvailable(fragmentFormat))
        frame_->EnableCommands(COND_NO_FRAGMENT);
}

void FragmentClipboard::Report(const char* text, UINT flags) {
    MessageBox(frame_ ? frame_->handle : 0, text, "Error!", MB_OK | MB_ICONEXCLAMATION | flags);
}

bool FragmentClipboard::Copy(ListNode* first, int division) {
    if (!first) return false;
    const FragmentStatus status = RenderFragment(first, division, &fragment_);
    // The text is an extra: its status does not decide the copy, and with text_ at 0 the Put below
    // gets FALSE for CF_DSPTEXT.
    if (status == FragmentStatus::Ok) RenderFragmentText(first, division, ThePatchMap(), &text_);
    if (status != FragmentStatus::Ok) {
        if (status == FragmentStatus::TooManyEvents) Report(FRAGMENT_TOO_MANY_EVENTS, 0);
        if (status == FragmentStatus::OutOfMemory) Report(FRAGMENT_OUT_OF_MEMORY, MB_SYSTEMMODAL);
        return false;
    }
    const bool put = Put(nullptr, {{fragmentFormat, TRUE}, {CF_DSPTEXT, text_ ? TRUE : FALSE}});
    // Frees whatever Render did not take, such as both blocks when Put fails before asking for
    // them.
    for (HGLOBAL* left : {&fragment_, &text_}) {
        if (*left) GlobalFree(*left);
        *left = 0;
    }
    if (put && frame_) frame_->EnableCommands(COND_NO_FRAGMENT);
    return put;
}

ListNode* FragmentClipboard::Paste(int division) {
    if (!IsClipboardFormatAvailable(fragmentFormat)) {
        Report(FRAGMENT_UNSUPPORTED_FORMAT, 0);
        return nullptr;
    }
    if (!Get(fragmentFormat)) {
        Report(FRAGMENT_UNREADABLE, 0);
        return nullptr;
    }
    ListNode* events = nullptr;
    // Decoding comes before the unlock and the close, because the memory behind dataHandle belongs
    // to the clipboard. Both are done before an error box can open.
    const FragmentStatus status = DecodeFragmentBlock(dataHandle, division, &events);
    GlobalUnlock(dataHandle);
    CloseClipboard();
    if (status != FragmentStatus::Ok) {
        Report(FRAGMENT_UNREADABLE, 0);
        return nullptr;
    }
    return events;
}

bool SequencerFrame::CopyFragment(ListNode* first) {
    return clipboard && clipboard->Copy(first, ThePiece().header.division);
}

ListNode* SequencerFrame::PasteFragment() {
    return clipboard ? clipboard->Paste(ThePiece().header.division) : nullptr;
}

}  // namespace vell::sequencer
