// Calorix2 as its caller sees it: the library loaded from the driver directory and its entry
// points looked up by name.
#pragma once

#include <gtest/gtest.h>

#include <type_traits>

#include "platform/kernel.h"

using Tank2Handle = void*;

// The entry points are null until LoadCalorix2 fills them and can be called only while module
// stays loaded. Their types have to match the exports exactly, since the cast from GetProcAddress
// checks nothing.
struct Calorix2Library {
    HMODULE module = nullptr;
    Tank2Handle(WINAPI* Init)(SHORT* status) = nullptr;
    Tank2Handle(WINAPI* InitEx)(LONG type, LPCVOID unused, SHORT* status) = nullptr;
    void(WINAPI* Fin)(Tank2Handle engine) = nullptr;
    LONG(WINAPI* SetDotsPerLine)(Tank2Handle engine, LONG dots) = nullptr;
    LONG(WINAPI* SetParameterTableNo)(Tank2Handle engine, LONG number) = nullptr;
    LONG(WINAPI* SetToneTable)(Tank2Handle engine, const WORD* const* tables) = nullptr;
    LONG(WINAPI* SetTankSW)(Tank2Handle engine, LONG value) = nullptr;
    LONG(WINAPI* PreFilter)(Tank2Handle engine) = nullptr;
    LONG(WINAPI* Filter)(Tank2Handle engine, const BYTE* input, WORD* output) = nullptr;
};

// Loads the library and every entry point; fails the test when one is missing.
inline void LoadCalorix2(Calorix2Library* lib) {
    lib->module = LoadLibraryA(QPX_DRIVER_DIR "\\Calorix2.dll");
    ASSERT_NE(lib->module, nullptr) << "Calorix2 missing from " QPX_DRIVER_DIR;
    // EXPECT lets the remaining names be looked up after a miss, so one run reports each missing
    // entry point. The reference is stripped because decltype(entry) is a reference to the
    // pointer, not the pointer type the cast needs.
    auto bind = [&](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(GetProcAddress(lib->module, name));
        EXPECT_NE(entry, nullptr) << name;
    };
    bind(lib->Init, "TankDllInit");
    bind(lib->InitEx, "TankDllInitEx");
    bind(lib->Fin, "TankDllFin");
    bind(lib->SetDotsPerLine, "TankDllSetDotsPerLine");
    bind(lib->SetParameterTableNo, "TankDllSetParameterTableNo");
    bind(lib->SetToneTable, "TankDllSetToneTable");
    bind(lib->SetTankSW, "TankDllSetTankSW");
    bind(lib->PreFilter, "TankDllPreFilter");
    bind(lib->Filter, "TankDllFilter");
}

class Calorix2Test : public ::testing::Test {
protected:
    void SetUp() override {
        LoadCalorix2(&lib);
        // A missing entry point is only a non-fatal failure, so HasFailure is tested here to turn
        // it into a fatal one, which stops the test body and which derived fixtures look for with
        // HasFatalFailure.
        ASSERT_FALSE(HasFailure()) << "Calorix2 cannot be used";
    }
    void TearDown() override {
        if (lib.module) FreeLibrary(lib.module);
    }
    Calorix2Library lib;
};
