// SendMessageW to HWND_BROADCAST, as the drivers use it to announce changed settings.
#include "spooler_fixture.h"

namespace {

class SpoolerBroadcastTest : public SpoolerTest {};

// Covers which sends leave a record and what a record keeps of its text. The records are read by
// index in sending order, so the sequence of calls matters.
TEST_F(SpoolerBroadcastTest, MessagesToAllWindowsAreRecordedWithTheirText) {
    const char16_t* name = u"Photo printer";
    EXPECT_EQ(SendMessageW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(name)), 0);
    EXPECT_EQ(SendMessageW(HWND_BROADCAST, 0x0400, 5, 77), 0);
    // A send to one window also returns 0, so the last error and the count of 2 below are what set
    // it apart from a broadcast.
    EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(0x1234), WM_DEVMODECHANGE, 0,
                           reinterpret_cast<LPARAM>(name)),
              0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    ASSERT_EQ(SpoolerTestBroadcastCount(), 2u);
    SPOOLER_BROADCAST record{};
    ASSERT_TRUE(SpoolerTestGetBroadcast(0, &record));
    EXPECT_EQ(record.message, WM_DEVMODECHANGE);
    EXPECT_EQ(Wide(record.text), u"Photo printer");
    ASSERT_TRUE(SpoolerTestGetBroadcast(1, &record));
    EXPECT_EQ(record.message, 0x0400u);
    EXPECT_EQ(record.wParam, 5u);
    EXPECT_EQ(record.lParam, 77);
    // The lParam of this message is the number 77, not a pointer, so its record must carry no
    // text.
    EXPECT_EQ(Wide(record.text), u"");
    // Two records occupy indexes 0 and 1. Index 2 fails here and succeeds only after the next
    // broadcast.
    EXPECT_FALSE(SpoolerTestGetBroadcast(2, &record));

    // A name longer than the record keeps its first 259 characters.
    std::u16string longName(400, u'n');
    SendMessageW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(longName.c_str()));
    ASSERT_TRUE(SpoolerTestGetBroadcast(2, &record));
    EXPECT_EQ(Wide(record.text), longName.substr(0, MAX_PATH - 1));
    SpoolerTestClearBroadcasts();
    EXPECT_EQ(SpoolerTestBroadcastCount(), 0u);
}

}  // namespace
