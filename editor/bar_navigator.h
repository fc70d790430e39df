// The strip under the staff view: page and bar steps and the "Bar: %d" button.
#pragma once

#include <memory>

#include "winlib/bitmap_button.h"
#include "winlib/controls.h"
#include "winlib/toolbar.h"

namespace vell::editor {

class StaffView;

class BarNavigator : public Toolbar {
public:
    explicit BarNavigator(StaffView* view);

    MessageResult HandleMessage(const MessageRecord& msg) override;

    // The label button shows "Bar: %d".
    void SetBarLabel(int number);
    int BarLabel() const { return barLabel; }

    StaffView* view;
    BitmapButton* pageBack;
    BitmapButton* barBack;
    // A system control does not delete itself; held here, made in placement order.
    std::unique_ptr<PushButton> goToBar;
    BitmapButton* barForward;
    BitmapButton* pageForward;
    int barLabel = 0;
};

}  // namespace vell::editor
