// Message boxes: a Qt box run by the layer's own modal loop, a scripted answer under
// test, or the error stream when there is no GUI (the command-line tool).
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/dialog_internal.h"
#include "platform/testing_dialogs.h"
#include "platform/user.h"
#include "platform/window_internal.h"

namespace {

struct BoxScript {
    vell::testing::MessageBoxHook hook;
    bool scripted = false;
    std::deque<int> answers;
    std::vector<vell::testing::MessageBoxCall> calls;
};

BoxScript& Script() {
    static BoxScript script;
    return script;
}

struct Button {
    QMessageBox::StandardButton qt;
    int answer;
};

// Buttons of each box kind (flags & 0x0F), in the order they are shown.
const std::vector<Button>& ButtonsOf(UINT kind) {
    static const std::vector<Button> sets[] = {
        {{QMessageBox::Ok, IDOK}},
        {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}},
        {{QMessageBox::Abort, IDABORT},
         {QMessageBox::Retry, IDRETRY},
         {QMessageBox::Ignore, IDIGNORE}},
        {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}},
        {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}},
        {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}},
    };
    return sets[kind > 5 ? 0 : kind];
}

int DefaultAnswer(UINT flags) {
    const auto& buttons = ButtonsOf(flags & 0x0F);
    const std::size_t def = (flags >> 8) & 0x0F;
    return buttons[def < buttons.size() ? def : 0].answer;
}

// What closing the box without a button means: Cancel where there is one, else the
// only sensible answer of the kind.
int CloseAnswer(UINT flags) {
    for (const Button& b : ButtonsOf(flags & 0x0F))
        if (b.answer == IDCANCEL) return IDCANCEL;
    const UINT kind = flags & 0x0F;
    if (kind == MB_YESNO) return IDNO;
    if (kind == MB_ABORTRETRYIGNORE) return IDABORT;
    return IDOK;
}

QMessageBox::Icon IconFor(UINT flags) {
    switch (flags & 0xF0) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The window manager cuts a caption wider than its window, so a box with a short text
// and a long caption grows until its caption shows whole: the caption's width in a bold
// face, and room for the title bar's icon and buttons.
void FitCaption(QMessageBox& box, const QString& caption) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid || caption.isEmpty()) return;
    QFont bold = box.font();
    bold.setBold(true);
    constexpr int kTitleBarRoom = 120;
    const int width = QFontMetrics(bold).horizontalAdvance(caption) + kTitleBarRoom;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

int ShowQtBox(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
    QMessageBox box(IconFor(flags), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, vell::platform::OwnerWidget(owner));
    const int def = DefaultAnswer(flags);
    for (const Button& b : ButtonsOf(flags & 0x0F)) {
        QPushButton* button = box.addButton(b.qt);
        if (b.answer == def) box.setDefaultButton(button);
    }
    for (const Button& b : ButtonsOf(flags & 0x0F))
        if (b.answer == CloseAnswer(flags)) box.setEscapeButton(box.button(b.qt));
    FitCaption(box, QString::fromStdString(caption));
    vell::platform::RunQtDialog(box, owner);
    for (const Button& b : ButtonsOf(flags & 0x0F))
        if (box.clickedButton() && box.clickedButton() == box.button(b.qt)) return b.answer;
    return CloseAnswer(flags);
}

}  // namespace

void vell::testing::SetMessageBoxHook(MessageBoxHook hook) {
    Script().hook = std::move(hook);
}

void vell::testing::ScriptMessageBoxes(std::vector<int> answers) {
    BoxScript& s = Script();
    s.scripted = true;
    s.answers.assign(answers.begin(), answers.end());
    s.calls.clear();
}

const std::vector<vell::testing::MessageBoxCall>& vell::testing::MessageBoxCalls() {
    return Script().calls;
}

void vell::testing::ResetMessageBoxes() {
    BoxScript& s = Script();
    s.scripted = false;
    s.answers.clear();
    s.calls.clear();
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
    const std::string body = text ? text : "";
    // A null caption is the platform's "Error"; an empty one shows none.
    const std::string title = caption ? caption : "Error";
    BoxScript& s = Script();
    if (s.scripted) s.calls.push_back({owner, body, title, flags});
    if (s.hook) return s.hook(owner, body, title, flags);
    if (s.scripted) {
        if (s.answers.empty()) return DefaultAnswer(flags);
        const int answer = s.answers.front();
        s.answers.pop_front();
        return answer;
    }
    if (vell::platform::HaveApplication() &&
        qobject_cast<QApplication*>(QCoreApplication::instance()))
        return ShowQtBox(owner, body, title, flags);
    std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
    return DefaultAnswer(flags);
}
