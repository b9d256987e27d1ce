// The printer's papers as CUPS sees them: a PPD keyword and a page size in PostScript points
// for every row of the drivers' paper table, and the paper a raster page was rendered for.
// Everything here is derived from the paper table, so the PPD and the filters can never
// disagree with the drivers about a size.
#pragma once

#include <string>

#include "platform/win_types.h"

struct CupsPaper {
    LONG paperCode;       // the devmode's paper number
    std::string name;     // the paper table's name, e.g. "4 x 6 [inch]"
    std::string keyword;  // the PPD PageSize keyword made from the name, e.g. "4x6inch"
    LONG widthDots;       // the whole printable page at 300 dpi
    LONG lengthDots;
};

constexpr LONG kCupsResolution = 300;

int CupsPaperCount();
const CupsPaper& CupsPaperAt(int index);
// Null when no paper has this keyword.
const CupsPaper* CupsPaperByKeyword(const std::string& keyword);

// Points = dots x 72 / 300, written exactly: every dot is 0.24 points, so two decimals suffice.
std::string DotsAsPoints(LONG dots);

// The paper whose size in dots is `widthDots` x `lengthDots`, either way round. *landscape is
// set when the page is the paper turned on its side (wider than long). Null when none fits.
const CupsPaper* CupsPaperForDots(LONG widthDots, LONG lengthDots, bool* landscape);

// "3.5 x 5 [inch] (1088 x 1548 dots), 4 x 6 [inch] (1240 x 1844 dots), ..." for messages.
std::string CupsPaperList();
