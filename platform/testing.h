// Test hooks: let a test answer and see what a user would. Programs never include this.
#pragma once

#include "platform/testing_dialogs.h"
#include "platform/testing_windows.h"
