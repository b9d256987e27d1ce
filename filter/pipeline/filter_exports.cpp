// The library's ordinal table. The order of the first ten is fixed: the Vista user-interface
// driver imports ordinals 1, 2 and 9 by number. The colour-management engine's exports follow
// from ordinal 11 on, its plain names first and then the decorated aliases; its part of the table
// is kept beside its code, so one list says what it exports.
#include "colour/colour_export_entries.h"
#include "filter/pipeline/filter_api.h"
#include "platform/module_exports.h"

namespace {

constexpr MODULE_EXPORT_ENTRY kFilterExports[] = {
    {1, "plugin_filter_open", nullptr},
    {2, "plugin_filter_close", nullptr},
    {3, "plugin_filter_initpage", nullptr},
    {4, "plugin_filter_startpage", nullptr},
    {5, "plugin_filter_endpage", nullptr},
    {6, "plugin_filter_freepage", nullptr},
    {7, "plugin_filter_do", nullptr},
    {8, "plugin_filter_disposPtr", nullptr},
    {9, "plugin_filter_preference", nullptr},
    {10, "plugin_filter_setPrinterParam", nullptr},
};

constexpr DWORD kFilterExportCount = sizeof(kFilterExports) / sizeof(kFilterExports[0]);
constexpr DWORD kColourExportCount = sizeof(kColourExportEntries) / sizeof(kColourExportEntries[0]);
constexpr DWORD kLibraryExportCount = kFilterExportCount + kColourExportCount;

// The single table the loader reads: a plain array inside a record, so it can be joined at
// compile time and still handed to the directory as an array.
struct LIBRARY_EXPORT_TABLE {
    MODULE_EXPORT_ENTRY entries[kLibraryExportCount];
};

constexpr LIBRARY_EXPORT_TABLE JoinExportTables() {
    LIBRARY_EXPORT_TABLE table{};
    DWORD at = 0;
    for (const MODULE_EXPORT_ENTRY& entry : kFilterExports) table.entries[at++] = entry;
    for (const MODULE_EXPORT_ENTRY& entry : kColourExportEntries) table.entries[at++] = entry;
    return table;
}

constexpr LIBRARY_EXPORT_TABLE kLibraryExports = JoinExportTables();

// Ordinals run from 1 without a gap, so an ordinal is also its entry's position plus one.
constexpr bool OrdinalsAreConsecutive() {
    for (DWORD i = 0; i < kLibraryExportCount; ++i) {
        if (kLibraryExports.entries[i].ordinal != i + 1) return false;
    }
    return true;
}
static_assert(kLibraryExportCount == 36);
static_assert(OrdinalsAreConsecutive());

}  // namespace

MODULE_EXPORT_DIRECTORY_DEFINE(kLibraryExports.entries);
