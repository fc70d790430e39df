#include <strings.h>

#include "winlib/window_object.h"
#include "winlib/window_table.h"

namespace vell::winlib {

namespace {

bool IsMdiClient(HWND window) {
    char name[16] = {};
    return window && GetClassName(window, name, sizeof name) > 0 &&
           strcasecmp(name, "MDICLIENT") == 0;
}

// The object a creation message carries. A class keeps the procedure of the first object
// created under its name, so either procedure may see either kind of creation: an MDI
// child's parameter is its MDI creation record, anything else's is the object itself.
WindowObject* CreatedObject(LPARAM lParam) {
    const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
    if (!create || !create->lpCreateParams) return nullptr;
    if (IsMdiClient(create->hwndParent)) {
        const auto* mdi = static_cast<const MDICREATESTRUCT*>(create->lpCreateParams);
        return reinterpret_cast<WindowObject*>(mdi->lParam);
    }
    return static_cast<WindowObject*>(create->lpCreateParams);
}

WindowObject* Bind(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_CREATE) {
        // A window of our class made by someone else (a dialog template) has no object.
        if (WindowObject* object = CreatedObject(lParam)) {
            TheWindowTable().Register(window, object);
            object->handle = window;
        }
    }
    return TheWindowTable().Find(window);
}

LRESULT Dispatch(WindowObject* object, UINT message, WPARAM wParam, LPARAM lParam) {
    // The object may delete itself while handling; only the result survives.
    return SignExtend(object->HandleMessage(MessageRecord{message, wParam, lParam}));
}

}  // namespace

LRESULT OrdinaryWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowObject* object = Bind(window, message, lParam);
    if (!object) return DefWindowProc(window, message, wParam, lParam);
    return Dispatch(object, message, wParam, lParam);
}

LRESULT MdiChildWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowObject* object = Bind(window, message, lParam);
    if (!object) return DefMDIChildProc(window, message, wParam, lParam);
    return Dispatch(object, message, wParam, lParam);
}

}  // namespace vell::winlib
