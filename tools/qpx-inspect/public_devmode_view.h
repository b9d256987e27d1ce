// The public DEVMODEW part of a devmode, field by field at the platform record's offsets.
#pragma once

#include "platform/win_types.h"

// The name of the public field that byte `offset` of the 220-byte part belongs to.
const char* PublicFieldAt(DWORD offset);
