// File and font dialogs over Qt's, with the old desktop's records, checks and results.
#include "platform/commdlg.h"

#include <sys/stat.h>

#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <cstring>
#include <optional>

#include "platform/dialog_internal.h"
#include "platform/paths.h"
#include "platform/testing_dialogs.h"
#include "platform/user.h"
#include "platform/window_internal.h"

namespace {

using vell::platform::DirectoryOf;
using vell::platform::FileNameOf;

// Runs the file and font dialogs through Qt, or through a test's hook when one is set, and writes
// the answer into the caller's record. Both file calls end in RunFileDialog, which describes the
// request once and then loops: get a name, complete it, check it, copy it out. ChooseFont converts
// the font record to a QFont and back around its dialog. All of them share one state with the last
// error, the hooks and the recorded file calls. Each dialog call resets the error first, so it
// must be read before the next one.
struct CommonDialogState {
    DWORD lastError = 0;
    vell::testing::FileDialogHook fileHook;
    std::vector<vell::testing::FileDialogCall> fileCalls;
    vell::testing::FontDialogHook fontHook;
};

CommonDialogState& State() {
    // Built on first use, so a hook may be set even while other statics are still being
    // initialised.
    static CommonDialogState state;
    return state;
}

// A hook that keeps answering a name the checks refuse must not hang the program.
constexpr int kMaxAttempts = 64;

std::vector<std::pair<std::string, std::string>> ParseFilter(LPCSTR filter) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!filter) return pairs;
    // Each step skips one string and its terminator: for "Text\0*.txt\0\0", p moves by 5, then by
    // 6, and stops at the final zero.
    for (const char* p = filter; *p;) {
        std::string description = p;
        p += description.size() + 1;
        std::string pattern = p;
        p += pattern.size() + 1;
        pairs.emplace_back(description, pattern);
        // An empty pattern means the list's closing zero has just been passed, so reading *p again
        // would run beyond the list. The pair itself is kept.
        if (pattern.empty()) break;
    }
    return pairs;
}

// Patterns for Qt, matching without regard to case; "*.*" is every name, dotless ones too.
QString QtPatterns(const std::string& patterns) {
    QStringList out;
    for (const QString& one : QString::fromStdString(patterns).split(';', Qt::SkipEmptyParts)) {
        const QString p = one.trimmed();
        if (p == "*.*" || p == "*") {
            out << "*";
            continue;
        }
        // Each letter becomes a set of both its cases, so "*.txt" turns into "*.[tT][xX][tT]";
        // digits, dots and wildcards pass unchanged.
        QString folded;
        for (QChar c : p)
            folded +=
                c.isLetter() ? QString("[%1%2]").arg(c.toLower()).arg(c.toUpper()) : QString(c);
        out << folded;
    }
    // Qt separates the patterns inside a filter's parentheses by spaces, where the record uses
    // ';'.
    return out.join(' ');
}

QString QtNameFilter(const std::pair<std::string, std::string>& filter) {
    QString description = QString::fromStdString(filter.first);
    const int paren = description.lastIndexOf('(');
    // Drops a pattern list the description already carries, so "Text files (*.txt)" becomes "Text
    // files" before the Qt patterns are added. A description that is nothing but parentheses is
    // kept.
    if (paren > 0 && description.endsWith(')')) description = description.left(paren).trimmed();
    return description + " (" + QtPatterns(filter.second) + ")";
}

bool Exists(const std::string& path) {
    // Any failure of stat counts as absent, and a directory counts as existing; callers that need
    // a file must also ask IsDirectory.
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

std::optional<std::string> RunQtFileDialog(const OPENFILENAME& ofn,
                                           const vell::testing::FileDialogCall& call) {
    vell::platform::EnsureApplication();
    QFileDialog dialog(vell::platform::OwnerWidget(ofn.hwndOwner),
                       QString::fromStdString(call.title),
                       QString::fromStdString(call.initialDirectory));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // the layer asks, as the old desktop did
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(call.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // ExistingFile makes Qt itself insist on a present file; AnyFile lets the user type a new
    // name, which NameAcceptable then judges.
    dialog.setFileMode(!call.save && (call.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                      : QFileDialog::AnyFile);
    QStringList filters;
    for (const auto& f : call.filters) filters << QtNameFilter(f);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // Turns the record's 1-based index into Qt's 0-based one: 2 becomes 1, and 0 means the
        // first. An index past the list leaves Qt's own choice.
        const int index = ofn.nFilterIndex > 0 ? static_cast<int>(ofn.nFilterIndex) - 1 : 0;
        if (index < filters.size()) dialog.selectNameFilter(filters[index]);
    }
    // A pattern such as "*.txt" is not a name to preselect.
    if (!call.initialName.empty() && !HasWildcard(call.initialName))
        dialog.selectFile(QString::fromStdString(call.initialName));
    vell::platform::RunQtDialog(dialog, ofn.hwndOwner);
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

// The old desktop's checks on a chosen name; false sends the user back to the dialog.
bool NameAcceptable(const OPENFILENAME& ofn, const std::string& path, const std::string& title,
                    bool save) {
    // Comes before the directory check, so a missing file in a missing directory gets only the
    // "File not found" message.
    if ((ofn.Flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
        MessageBox(
            ofn.hwndOwner,
            (path + "\nFile not found.\nPlease verify the correct filename was given.").c_str(),
            title.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if ((ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsDirectory(DirectoryOf(path))) {
        MessageBox(
            ofn.hwndOwner,
            (path + "\nPath does not exist.\nPlease verify the correct path was given.").c_str(),
            title.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // A directory is refused without a message; the dialog simply comes back.
    if (IsDirectory(path)) return false;
    // Directories are already turned away, so Exists here means something that would be replaced.
    // Any answer but Yes returns to the dialog.
    if (save && (ofn.Flags & OFN_OVERWRITEPROMPT) && Exists(path)) {
        return MessageBox(ofn.hwndOwner,
                          (path + " already exists.\nDo you want to replace it?").c_str(),
                          title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    }
    return true;
}

bool CopyOut(OPENFILENAME* ofn, const std::string& path) {
    // Where the file name begins. For "/home/a.txt" it is 11 - 5 = 6, and the extension offset
    // below becomes 6 + 1 + 1 = 8.
    const std::size_t base = path.size() - FileNameOf(path).size();
    if (ofn->lpstrFileResult) *ofn->lpstrFileResult = path;
    if (path.size() + 1 <= ofn->nMaxFile) {
        std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    } else if (ofn->lpstrFileResult) {
        // The whole name is already in lpstrFileResult, so a short buffer is only emptied and the
        // call still succeeds.
        ofn->lpstrFile[0] = '\0';
    } else {
        State().lastError = FNERR_BUFFERTOOSMALL;
        // The size needed includes the terminator and is capped at what a WORD holds. A one-byte
        // buffer has no room for it and stays as it was.
        if (ofn->nMaxFile >= 2) {
            const WORD needed = static_cast<WORD>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
            std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
        }
        return false;
    }
    const std::string title = path.substr(base);
    // When both pointers name the same buffer, copying the title would overwrite the whole path. A
    // title that does not fit is skipped without failing the call.
    if (ofn->lpstrFileTitle && ofn->lpstrFileTitle != ofn->lpstrFile &&
        title.size() + 1 <= ofn->nMaxFileTitle)
        std::memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
    const std::size_t dot = title.rfind('.');
    ofn->nFileOffset = static_cast<WORD>(std::min<std::size_t>(base, 0xFFFF));
    // A name without a dot gets the offset of the terminator, so the extension reads as empty.
    ofn->nFileExtension = static_cast<WORD>(
        std::min<std::size_t>(dot == std::string::npos ? path.size() : base + dot + 1, 0xFFFF));
    return true;
}

BOOL RunFileDialog(OPENFILENAME* ofn, bool save) {
    CommonDialogState& state = State();
    state.lastError = 0;
    // A size of zero is refused here because CopyOut may write the first byte of lpstrFile without
    // testing for room.
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
        state.lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    vell::testing::FileDialogCall call;
    call.save = save;
    call.title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
    call.filters = ParseFilter(ofn->lpstrFilter);
    call.initialDirectory = ofn->lpstrInitialDir && *ofn->lpstrInitialDir
                                ? ofn->lpstrInitialDir
                                : GetCurrentDirectoryPath();
    // The length is bounded by nMaxFile, so a buffer without a terminator is not read past its
    // end.
    call.initialName = std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    call.flags = ofn->Flags;
    // Recorded once per request, before the loop, so refused names do not add entries.
    state.fileCalls.push_back(call);

    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        std::optional<std::string> chosen =
            state.fileHook ? state.fileHook(call) : RunQtFileDialog(*ofn, call);
        // Cancel returns with lastError still 0, which is how a caller tells it from a failure.
        if (!chosen || chosen->empty()) return FALSE;
        std::string path = *chosen;
        // A bare name belongs to the initial directory: "b.txt" with "/home" becomes
        // "/home/b.txt". The empty check above makes front() valid.
        if (path.front() != '/') path = call.initialDirectory + "/" + path;
        const std::string base = FileNameOf(path);
        // Only the last part is searched for a dot, so "/a.b/note" with "txt" still becomes
        // "/a.b/note.txt". This precedes the checks, so they judge the final name.
        if (ofn->lpstrDefExt && *ofn->lpstrDefExt && base.find('.') == std::string::npos)
            path += std::string(".") + ofn->lpstrDefExt;
        if (!NameAcceptable(*ofn, path, call.title, save)) continue;
        if (!CopyOut(ofn, path)) return FALSE;
        // Done last, so a cancelled or failed call leaves the current directory alone.
        if (!(ofn->Flags & OFN_NOCHANGEDIR)) SetCurrentDirectory(DirectoryOf(path).c_str());
        return TRUE;
    }
    return FALSE;
}

QFont FontOf(const LOGFONT& lf) {
    QFont font(
        QString::fromUtf8(lf.lfFaceName, static_cast<int>(strnlen(lf.lfFaceName, LF_FACESIZE))));
    // The sign is dropped: -16 and 16 both give 16 pixels. Zero keeps Qt's default size, as weight
    // 0 keeps its default weight.
    if (lf.lfHeight != 0) font.setPixelSize(std::abs(static_cast<int>(lf.lfHeight)));
    if (lf.lfWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

void StoreFont(const QFont& font, CHOOSEFONT* cf) {
    LOGFONT& lf = *cf->lpLogFont;
    // QFontInfo describes the font Qt really uses, so there is a pixel size even when the font was
    // chosen in points.
    const QFontInfo info(font);
    // Negative by the font record's convention for character height; FontOf takes the absolute
    // value when the record comes back.
    lf.lfHeight = -info.pixelSize();
    lf.lfWidth = 0;
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    const QByteArray face = info.family().toUtf8();
    // The face is cut to leave one byte for the terminator.
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(face.size()), LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, face.constData(), n);
    lf.lfFaceName[n] = '\0';
    // Tenths of a point, rounded: 9.75 gives 97.5 + 0.5 = 98.
    cf->iPointSize = static_cast<int>(info.pointSizeF() * 10 + 0.5);
}

}  // namespace

void vell::platform::SetCommonDialogError(DWORD error) {
    // Overwrites the same value the dialogs here set and CommDlgExtendedError reads.
    State().lastError = error;
}

// Overwrite confirmation only means something when saving, so a record asking for it
// gets the save kind whichever call it came through.
BOOL GetOpenFileName(OPENFILENAME* ofn) {
    // The null test guards the read of Flags; a null record still goes on, to be refused with
    // CDERR_INITIALIZATION.
    return RunFileDialog(ofn, ofn && (ofn->Flags & OFN_OVERWRITEPROMPT));
}
BOOL GetSaveFileName(OPENFILENAME* ofn) {
    return RunFileDialog(ofn, true);
}
DWORD CommDlgExtendedError() {
    return State().lastError;
}

BOOL ChooseFont(CHOOSEFONT* cf) {
    CommonDialogState& state = State();
    state.lastError = 0;
    if (!cf || !cf->lpLogFont) {
        state.lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // The hook edits the font record directly, so StoreFont does not run and iPointSize keeps the
    // caller's value.
    if (state.fontHook) return state.fontHook(*cf->lpLogFont) ? TRUE : FALSE;
    vell::platform::EnsureApplication();
    QFontDialog dialog(vell::platform::OwnerWidget(cf->hwndOwner));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (cf->Flags & CF_INITTOLOGFONTSTRUCT) dialog.setCurrentFont(FontOf(*cf->lpLogFont));
    vell::platform::RunQtDialog(dialog, cf->hwndOwner);
    // Nothing has been written yet, so Cancel leaves the caller's font record intact.
    if (dialog.result() != QDialog::Accepted) return FALSE;
    StoreFont(dialog.selectedFont(), cf);
    return TRUE;
}

void vell::testing::SetFileDialogHook(FileDialogHook hook) {
    State().fileHook = std::move(hook);
    // Forgets earlier calls, so a test that sets its hook sees only its own.
    State().fileCalls.clear();
}

const std::vector<vell::testing::FileDialogCall>& vell::testing::FileDialogCalls() {
    // A reference to the live list: later file dialogs add to it and SetFileDialogHook empties it.
    return State().fileCalls;
}

void vell::testing::SetFontDialogHook(FontDialogHook hook) {
    State().fontHook = std::move(hook);
}
