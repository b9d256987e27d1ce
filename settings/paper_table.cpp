/*
 * Searches the fixed paper table row by row, counting its rows afresh on each call.
 */
#include "settings/paper_table.h"

namespace settings::inline SETTINGS_FLAVOUR {

int PaperCount() {
    int count = 0;
    while (kPaperTable[count].name[0] != u'\0') ++count;
    return count;
}

int PaperRowOfCode(LONG code) {
    const int count = PaperCount();
    // Stopping at the count keeps the end row's code 0 from matching.
    for (int i = 0; i < count; ++i) {
        if (kPaperTable[i].code == code) return i;
    }
    return -1;
}

const PaperRow& PaperRowByIndex(int index) {
    if (index < 0 || index >= PaperCount()) return kPaperTable[0];
    return kPaperTable[index];
}

}  // namespace settings::inline SETTINGS_FLAVOUR
