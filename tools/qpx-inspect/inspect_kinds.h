// The kinds of file qpx-inspect knows, how it tells them apart, and the viewer of each.
#pragma once

#include <cstddef>

#include "platform/win_types.h"
#include "tools/qpx-inspect/input_file.h"
#include "tools/qpx-inspect/report.h"

enum class InputKind { kUnknown, kStream, kDevmode, kBlock, kProfile, kTankPram, kDatTrns };

// "stream", "devmode", "block", "profile", "tankpram", "dattrns".
const char* KindName(InputKind kind);
// False for a name that is none of those.
bool KindFromName(const char* name, InputKind* kind);

struct KindGuess {
    InputKind kind;
    char reason[200];   // what gave it away, or why nothing fits
};

// Looks at the first bytes and the size, in this order: command stream (a page header where
// the first page's block record says it is), ICC profile ('acsp' at byte 36), DatTrns.bin
// (1536 bytes), driver devmode (dmSize + dmDriverExtra, with or without the printer settings
// record), parameter block (size and signature words), TankPram.bin (4 + n x colours x 24).
KindGuess GuessKind(const InputFile& input);

// The viewers. Each prints its listing into the report and records what is malformed.
void ShowStream(Report* report, const InputFile& input);
void ShowDevmode(Report* report, const InputFile& input);
void ShowBlock(Report* report, const InputFile& input);
void ShowProfile(Report* report, const InputFile& input);
void ShowTankPram(Report* report, const InputFile& input);
void ShowDatTrns(Report* report, const InputFile& input);
