// The window class library: everything the programs build on.
#pragma once

#include "winlib/application.h"
#include "winlib/bitmap_button.h"
#include "winlib/canvas.h"
#include "winlib/clipboard_viewer.h"
#include "winlib/command_enable_table.h"
#include "winlib/controls.h"
#include "winlib/dialog.h"
#include "winlib/file_dialog.h"
#include "winlib/font_dialog.h"
#include "winlib/show_message.h"
#include "winlib/toolbar.h"
#include "winlib/window_object.h"

namespace vell::winlib {}  // namespace vell::winlib
