// Shared set-up of the spooler tests: a clean spooler for every test, and small helpers to add a
// printer and read records back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel_testing.h"
#include "platform/spooler_testing.h"

class SpoolerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SpoolerTestReset();
        PlatformResetAllocationFaults();
    }
    void TearDown() override { SpoolerTestReset(); }

    // Adds a memory printer; the setup may be adjusted by the caller first.
    static SPOOLER_PRINTER_SETUP Setup(const char16_t* name) {
        SPOOLER_PRINTER_SETUP setup{};
        setup.pPrinterName = name;
        return setup;
    }

    static HANDLE Open(const char16_t* name, ACCESS_MASK access = PRINTER_ALL_ACCESS) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &printer, &defaults))
            << "error " << GetLastError();
        return printer;
    }

    // A whole GetPrinterW / GetPrinterDriverW answer in an 8-byte aligned buffer.
    template <typename Query>
    static std::vector<ULONGLONG> Fetch(Query query) {
        DWORD needed = 0;
        EXPECT_FALSE(query(nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        std::vector<ULONGLONG> buffer((needed + 7) / 8 + 1);
        DWORD again = 0;
        EXPECT_TRUE(query(reinterpret_cast<LPBYTE>(buffer.data()), needed, &again));
        EXPECT_EQ(again, needed);
        return buffer;
    }
};

inline std::u16string Wide(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

inline std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

inline std::u16string WideAscii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}
