/*
 * Wraps one driver build's settings code in a table of plain functions, in a namespace named by
 * SETTINGS_FLAVOUR, so that a test can handle both builds alike through DevmodeBuild.
 */
#include "inspect/devmode_fixture.h"

#include "settings/byte_order.h"
#include "settings/settings_object.h"

namespace inspect_test::SETTINGS_FLAVOUR {

namespace {

using namespace settings;

DevmodeFacts Facts() {
    return DevmodeFacts{kVista ? "Vista" : "XP", kDevmodeSize, kPrivateSize, kPrinterSettingsRecordSize,
                        kObjPrivate, kPrivPaperCode, kPrivOrientation, kPrivCopies, kPrivZoom,
                        kPrivBlockValid, kPrivBlockLength, kPrivParameterArea, kPrivSignature,
                        kRecNupHandling};
}

std::vector<uint8_t> Defaults(const char16_t* printerName) {
    // Filled with 0xCC first, so a byte that BuildDefaults leaves unwritten does not pass for a
    // zero.
    std::vector<uint8_t> object(kSettingsObjectSize, 0xCC);
    BuildDefaults(object.data(), nullptr, printerName);
    return object;
}

void SetPrivate(std::vector<uint8_t>* object, uint32_t offset, int32_t value, bool rebuild) {
    ObjSet(object->data(), offset, value);
    if (rebuild) {
        // One zeroed element beyond kNameChars keeps the name terminated even when it fills its
        // field.
        WCHAR name[kNameChars + 1] = {};
        for (DWORD i = 0; i < kNameChars; ++i) name[i] = ReadWchar(object->data() + kDmDeviceName + 2 * i);
        RebuildPublicPart(object->data(), name[0] ? name : nullptr);
    }
}

int32_t GetPrivate(const std::vector<uint8_t>& object, uint32_t offset) { return ObjGet(object.data(), offset); }

}  // namespace

DevmodeBuild Build() { return DevmodeBuild{Facts, Defaults, SetPrivate, GetPrivate}; }

}  // namespace inspect_test::SETTINGS_FLAVOUR
