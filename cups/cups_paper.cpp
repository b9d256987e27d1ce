/*
 * Builds the list of papers from the drivers' paper table once, on first use, and answers lookups
 * by index, keyword or dot size from it. The references and pointers handed out lead into that
 * static list, which does not change once built, so callers need not free them. Searches run in
 * table order and the first match wins.
 */
#include "cups/cups_paper.h"

#include <vector>

#include "settings/paper_table.h"

namespace {

std::string Narrow(const WCHAR* text) {
    std::string out;
    // Non-ASCII characters become '?', which KeywordOf then drops from the keyword.
    for (; *text; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
    return out;
}

// PPD keywords may not hold spaces, slashes or colons; keep letters, digits and the point.
std::string KeywordOf(const std::string& name) {
    std::string keyword;
    for (char c : name) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.';
        if (keep) keyword += c;
    }
    return keyword;
}

const std::vector<CupsPaper>& Papers() {
    static const std::vector<CupsPaper> papers = [] {
        std::vector<CupsPaper> list;
        for (int i = 0; i < settings::xp::PaperCount(); ++i) {
            const settings::xp::PaperRow& row = settings::xp::kPaperTable[i];
            std::string name = Narrow(row.name);
            list.push_back({row.code, name, KeywordOf(name), row.widthDots, row.lengthDots});
        }
        return list;
    }();
    return papers;
}

}  // namespace

int CupsPaperCount() { return static_cast<int>(Papers().size()); }

// An index outside the list throws std::out_of_range; a negative one turns into a huge size_t and
// throws too.
const CupsPaper& CupsPaperAt(int index) { return Papers().at(static_cast<size_t>(index)); }

const CupsPaper* CupsPaperByKeyword(const std::string& keyword) {
    for (const CupsPaper& paper : Papers()) {
        if (paper.keyword == keyword) return &paper;
    }
    return nullptr;
}

std::string DotsAsPoints(LONG dots) {
    // dots x 0.24 in hundredths of a point is dots x 24.
    long hundredths = static_cast<long>(dots) * 24;
    // 1240 dots give 29760 hundredths, written 297.6; 1088 dots give 26112, written 261.12.
    std::string text = std::to_string(hundredths / 100);
    long fraction = hundredths % 100;
    if (fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
    }
    return text;
}

const CupsPaper* CupsPaperForDots(LONG widthDots, LONG lengthDots, bool* landscape) {
    for (const CupsPaper& paper : Papers()) {
        if (paper.widthDots == widthDots && paper.lengthDots == lengthDots) {
            *landscape = false;
            return &paper;
        }
        // Upright is tested first, so a square paper is reported as not landscape.
        if (paper.widthDots == lengthDots && paper.lengthDots == widthDots) {
            *landscape = true;
            return &paper;
        }
    }
    return nullptr;
}

std::string CupsPaperList() {
    std::string list;
    for (const CupsPaper& paper : Papers()) {
        if (!list.empty()) list += ", ";
        list += paper.name + " (" + std::to_string(paper.widthDots) + " x " +
                std::to_string(paper.lengthDots) + " dots)";
    }
    return list;
}
