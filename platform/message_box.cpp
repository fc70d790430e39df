#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <mutex>

#include "platform/testing.h"
#include "platform/user.h"

namespace {

vell::testing::MessageBoxHook& Hook() {
    static vell::testing::MessageBoxHook hook;
    return hook;
}

int DefaultAnswer(UINT flags) {
    const UINT kind = flags & 0x0F;
    const UINT def = (flags >> 8) & 0x0F;
    static const int answers[][3] = {
        {IDOK, IDOK, IDOK},         {IDOK, IDCANCEL, IDCANCEL},   {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL},    {IDYES, IDNO, IDNO},           {IDRETRY, IDCANCEL, IDCANCEL},
    };
    if (kind > 5) return IDOK;
    return answers[kind][def > 2 ? 0 : def];
}

QMessageBox::Icon IconFor(UINT flags) {
    switch (flags & 0xF0) {
        case MB_ICONHAND: return QMessageBox::Critical;
        case MB_ICONQUESTION: return QMessageBox::Question;
        case MB_ICONEXCLAMATION: return QMessageBox::Warning;
        case MB_ICONASTERISK: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

int ShowQtBox(LPCSTR text, LPCSTR caption, UINT flags) {
    QMessageBox box(IconFor(flags), QString::fromUtf8(caption ? caption : ""),
                    QString::fromUtf8(text ? text : ""));
    struct Button {
        QMessageBox::StandardButton qt;
        int answer;
    };
    static const Button sets[][3] = {
        {{QMessageBox::Ok, IDOK}},
        {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}},
        {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}},
        {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}},
        {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}},
        {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}},
    };
    const UINT kind = (flags & 0x0F) > 5 ? 0 : (flags & 0x0F);
    const int def = DefaultAnswer(flags);
    for (const Button& b : sets[kind]) {
        if (b.answer == 0) continue;
        box.addButton(b.qt);
        if (b.answer == def) box.setDefaultButton(b.qt);
    }
    const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Button& b : sets[kind])
        if (b.answer != 0 && b.qt == chosen) return b.answer;
    return kind == 0 ? IDOK : IDCANCEL;
}

}  // namespace

void vell::testing::SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
    if (Hook()) return Hook()(owner, text ? text : "", caption ? caption : "", flags);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return ShowQtBox(text, caption, flags);
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return DefaultAnswer(flags);
}
