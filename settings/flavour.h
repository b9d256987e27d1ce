// Which driver build this copy of the settings code belongs to. The settings library is built
// once per flavour (settings_xp, settings_vista); each copy lives in its own inline namespace so
// that a test program can link both side by side.
#pragma once

#ifndef QPX_FLAVOUR_VISTA
#error "QPX_FLAVOUR_VISTA must be 0 or 1 (set by the settings_xp / settings_vista targets)"
#endif

#if QPX_FLAVOUR_VISTA
#define SETTINGS_FLAVOUR vista
#else
#define SETTINGS_FLAVOUR xp
#endif

namespace settings::inline SETTINGS_FLAVOUR {

constexpr bool kVista = QPX_FLAVOUR_VISTA != 0;

}  // namespace settings::inline SETTINGS_FLAVOUR
