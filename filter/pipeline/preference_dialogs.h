// The editing requests of plugin_filter_preference (type 3): the correction dialog, the two
// tone-curve editors, the colour-matching dialog and the MTF dialog, each on the instance's
// own parameter block.
#pragma once

#include "filter/pipeline/filter_instance.h"
#include "platform/win_types.h"

// Runs the dialog of `kind` (0 .. 4) modally over `parent`. Returns the result that
// plugin_filter_preference hands back and sets *code.
LONG PreferenceDialog(FILTER_INSTANCE* instance, SHORT kind, HWND parent, SHORT* code);
