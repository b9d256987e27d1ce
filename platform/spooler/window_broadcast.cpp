// SendMessageW, as far as the drivers use it: the broadcast that tells every window a printer's
// settings changed. This belongs to the window system; it lives here, apart from the spooler
// proper, until the window stand-in takes it over. Each broadcast is recorded for the tests.
#include <mutex>
#include <vector>

#include "platform/spooler_testing.h"

namespace {

struct BroadcastRecord {
    std::mutex lock;
    std::vector<SPOOLER_BROADCAST> messages;
};

BroadcastRecord& Record() {
    static BroadcastRecord record;
    return record;
}

bool CarriesText(UINT message) { return message == WM_DEVMODECHANGE || message == WM_SETTINGCHANGE; }

}  // namespace

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != HWND_BROADCAST) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    SPOOLER_BROADCAST entry{};
    entry.message = message;
    entry.wParam = wParam;
    entry.lParam = lParam;
    if (CarriesText(message) && lParam) {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        for (DWORD i = 0; i + 1 < MAX_PATH && text[i]; ++i) entry.text[i] = text[i];
    }
    BroadcastRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    record.messages.push_back(entry);
    return 0;
}

DWORD SpoolerTestBroadcastCount() {
    BroadcastRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    return static_cast<DWORD>(record.messages.size());
}

BOOL SpoolerTestGetBroadcast(DWORD index, SPOOLER_BROADCAST* broadcast) {
    BroadcastRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    if (!broadcast || index >= record.messages.size()) return FALSE;
    *broadcast = record.messages[index];
    return TRUE;
}

void SpoolerTestClearBroadcasts() {
    BroadcastRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.lock);
    record.messages.clear();
}
