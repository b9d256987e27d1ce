#include "tools/common/stream_paper.h"

// Table order is the paper list's order. 4 x 6 and the sticker size are emitted turned a
// quarter, so their lines run along the paper's length.
const StreamPaper kStreamPapers[kStreamPaperCount] = {
    {277, "3.5 x 5 [inch]", 1548, 1088, {0x01, 0x00, 0x00}},
    {276, "4 x 6 [inch]", 1844, 1240, {0x00, 0x00, 0x00}},
    {278, "5 x 7 [inch]", 1548, 2140, {0x03, 0x00, 0x00}},
    {280, "6 x 9 [inch]", 1844, 2740, {0x05, 0x00, 0x00}},
    {282, "sticker paper size", 1726, 1092, {0x00, 0x00, 0x03}},
};

const StreamPaper* StreamPaperFromHeader(WORD lineLength, WORD lineCount, const BYTE paperBytes[3]) {
    for (const StreamPaper& paper : kStreamPapers) {
        if (paper.lineLength == lineLength && paper.lineCount == lineCount &&
            paper.paperBytes[0] == paperBytes[0] && paper.paperBytes[1] == paperBytes[1] &&
            paper.paperBytes[2] == paperBytes[2]) {
            return &paper;
        }
    }
    return nullptr;
}
