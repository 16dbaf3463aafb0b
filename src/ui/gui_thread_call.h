#pragma once
// The calls on the GUI thread are shared with Zentoba Launcher.
#include "controls/gui_thread_call.h"
