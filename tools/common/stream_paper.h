// The five papers as a command stream's page header carries them: the raster geometry the
// graphics driver emits for each paper code and the three paper bytes that name it. A tool
// only needs this to put a name to a page; the geometry limits of the reader come from it too.
#pragma once

#include "platform/win_types.h"

struct StreamPaper {
    DWORD paperCode;        // the devmode's paper number
    const char* name;       // as the paper list shows it
    WORD lineLength;        // pixels per raster line
    WORD lineCount;         // raster lines per page
    BYTE paperBytes[3];     // header bytes 13, 14, 15
};

constexpr int kStreamPaperCount = 5;
extern const StreamPaper kStreamPapers[kStreamPaperCount];

// The longest raster line and the most lines of any paper: a page header beyond these was not
// written by the graphics driver, and the reader refuses it before allocating anything.
constexpr WORD kMaxStreamLineLength = 1844;
constexpr WORD kMaxStreamLineCount = 2740;

// The paper whose header bytes 9 to 15 (line length, line count, paper bytes) these are: the
// driver writes them from the paper code alone. Null when no paper has all of them.
const StreamPaper* StreamPaperFromHeader(WORD lineLength, WORD lineCount, const BYTE paperBytes[3]);
