// The strip under the staff view: page and bar steps and the "Bar: %d" button.
#pragma once

#include <memory>

#include "winlib/bitmap_button.h"
#include "winlib/controls.h"
#include "winlib/toolbar.h"

namespace vell::editor {

class StaffView;

class BarNavigator : public winlib::Toolbar {
public:
    explicit BarNavigator(StaffView* view);

    winlib::MessageResult HandleMessage(const winlib::MessageRecord& msg) override;

    // The label button shows "Bar: %d".
    void SetBarLabel(int number);
    int BarLabel() const { return barLabel; }

    StaffView* view;
    winlib::BitmapButton* pageBack;
    winlib::BitmapButton* barBack;
    // A system control does not delete itself; held here, made in placement order.
    std::unique_ptr<winlib::PushButton> goToBar;
    winlib::BitmapButton* barForward;
    winlib::BitmapButton* pageForward;
    int barLabel = 0;
};

}  // namespace vell::editor
