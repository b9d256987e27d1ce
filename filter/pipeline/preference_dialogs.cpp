// Pending piece: the dialogs are not part of this library yet, so every request is refused as
// an unknown kind would be (1006) and the block stays as it was.
#include "filter/pipeline/preference_dialogs.h"

#include "filter/pipeline/filter_api.h"

LONG PreferenceDialog(FILTER_INSTANCE* instance, SHORT kind, HWND parent, SHORT* code) {
    *code = kFilterInvalid;
    return 0;
}
