// The library's ordinal table. The order of the first ten is fixed: the Vista user-interface
// driver imports ordinals 1, 2 and 9 by number. The colour-management engine's exports follow
// from ordinal 11 on.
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

}  // namespace

MODULE_EXPORT_DIRECTORY_DEFINE(kFilterExports);
