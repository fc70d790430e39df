// The window class library: everything the programs build on.
#pragma once

#include "winlib/application.h"
#include "winlib/bitmap_button.h"
#include "winlib/canvas.h"
#include "winlib/clipboard_viewer.h"
#include "winlib/common_dialogs.h"
#include "winlib/controls.h"
#include "winlib/dialog.h"
#include "winlib/toolbar.h"
#include "winlib/window_object.h"
