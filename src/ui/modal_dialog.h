#pragma once
// The modal dialog frame and the dialogs' look moved to controls/ for the settings screens as
// well; screens of this folder include it from there.
#include "controls/modal_dialog.h"
