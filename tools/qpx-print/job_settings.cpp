/*
 * Builds the devmode for a print job by letting the user-interface driver resolve the requested
 * options. BuildJobDevmode checks that the driver's devmode size fits the known layout, fetches a
 * starting devmode, writes the requested paper, orientation, copies, zoom and filter block into
 * it, and has the driver merge that into the output. It then reads the result back and fails if a
 * requested value was changed. Public settings go through DEVMODEW fields, private ones through
 * byte offsets from DevmodeLayout, so the size check must precede any use of those offsets.
 */
#include "tools/qpx-print/job_settings.h"

#include <cstring>

#include "platform/kernel.h"
#include "platform/printer_info.h"
#include "tools/qpx-print/devmode_layout.h"

namespace {

// The driver's paper list answers in slots of this many characters.
constexpr size_t kPaperNameSlot = 64;

// Works byte by byte, so the offset needs no alignment. Neither this nor Put32 checks bounds: the
// offset must leave four bytes within the vector.
DWORD Get32(const std::vector<BYTE>& d, DWORD offset) {
    const BYTE* p = d.data() + offset;
    return DWORD{p[0]} | (DWORD{p[1]} << 8) | (DWORD{p[2]} << 16) | (DWORD{p[3]} << 24);
}

void Put32(std::vector<BYTE>* d, DWORD offset, DWORD value) {
    for (int i = 0; i < 4; ++i) (*d)[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

// Changes ASCII letters only, whatever the locale; other bytes pass through as they are.
std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// "4 x 6 [inch]" -> "4x6", "sticker paper size" -> "stickerpapersize".
std::string ShortForm(const std::string& name) {
    std::string out;
    int depth = 0;
    // Text inside brackets is dropped, nested ones included. A closing bracket with no opening one
    // is kept as an ordinary character.
    for (char c : Lower(name)) {
        if (c == '[' || c == '(') ++depth;
        else if ((c == ']' || c == ')') && depth > 0) --depth;
        else if (depth == 0 && c != ' ') out += c;
    }
    return out;
}

std::string FirstWord(const std::string& name) {
    const std::string lower = Lower(name);
    // A name that starts with a digit has no first word, so "4" does not select "4 x 6 [inch]".
    // "Sticker paper size" gives "sticker".
    if (lower.empty() || lower[0] < 'a' || lower[0] > 'z') return std::string();
    return lower.substr(0, lower.find(' '));
}

bool Fail(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

}  // namespace

// Returns the row of the wanted paper, or -1. Full names are tried over the whole list first, so
// an exact match further down beats a short form higher up; within a pass the lowest row wins.
int MatchPaperName(const std::string& wanted, const std::vector<std::string>& names) {
    const std::string w = Lower(wanted);
    for (size_t i = 0; i < names.size(); ++i) {
        if (Lower(names[i]) == w) return static_cast<int>(i);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        // An empty w has to be kept out: FirstWord is empty for names starting with a digit and
        // would match it.
        if (!w.empty() && (ShortForm(names[i]) == ShortForm(w) || FirstWord(names[i]) == w)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool BuildJobDevmode(const PrinterDrivers& drivers, bool vista, const PrintOptions& options,
                     const std::vector<BYTE>& block, std::vector<BYTE>* devmode,
                     JobSettings* settings, std::string* error) {
    const DevmodeLayout layout = DevmodeLayoutOf(vista);
    const DWORD size = layout.publicSize + layout.privateSize;
    std::u16string name = drivers.name;
    // With no buffers and mode 0 the call only returns the number of bytes a full devmode needs.
    const LONG answered =
        drivers.documentProperties(nullptr, drivers.printer, name.data(), nullptr, nullptr, 0);
    if (answered != static_cast<LONG>(size)) {
        return Fail(error, "the user-interface driver's devmode has " + std::to_string(answered) +
                               " bytes, not the " + std::to_string(size) + " of its build");
    }

    // The printer's current settings, as the spooler hands them to a new document.
    std::vector<BYTE> current(size);
    LONG currentSize = static_cast<LONG>(size);
    if (!drivers.convertDevMode(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(current.data()),
                                &currentSize, CDM_DRIVER_DEFAULT)) {
        return Fail(error, "the user-interface driver gives no default devmode: " +
                               DescribeError(GetLastError()));
    }
    auto* in = reinterpret_cast<DEVMODEW*>(current.data());

    // The driver's paper list and copy limit, answered for these settings.
    const DWORD papers = drivers.deviceCapabilities(drivers.printer, name.data(), DC_PAPERS,
                                                    nullptr, in);
    // The call reports failure as -1, which would be a huge count as a DWORD. The cap of 256 also
    // bounds the buffers sized from it below.
    if (papers == static_cast<DWORD>(-1) || papers == 0 || papers > 256) {
        return Fail(error, "the user-interface driver lists no papers");
    }
    std::vector<WORD> codes(papers);
    std::vector<char16_t> nameSlots(papers * kPaperNameSlot);
    // Both lists come in the same order, so codes[i] and paperNames[i] describe the same paper.
    drivers.deviceCapabilities(drivers.printer, name.data(), DC_PAPERS, codes.data(), in);
    drivers.deviceCapabilities(drivers.printer, name.data(), DC_PAPERNAMES, nameSlots.data(), in);
    std::vector<std::string> paperNames;
    for (DWORD i = 0; i < papers; ++i) {
        // A name that fills its slot has no terminator; without this one, reading it would run on
        // into the next slot.
        nameSlots[i * kPaperNameSlot + kPaperNameSlot - 1] = 0;
        paperNames.push_back(NarrowOf(nameSlots.data() + i * kPaperNameSlot));
    }
    const DWORD maxCopies =
        drivers.deviceCapabilities(drivers.printer, name.data(), DC_COPIES, nullptr, in);

    if (!options.paper.empty()) {
        const int row = MatchPaperName(options.paper, paperNames);
        if (row < 0) {
            std::string list, shortForms;
            for (const std::string& p : paperNames) {
                list += (list.empty() ? "\"" : ", \"") + p + "\"";
                const std::string word = FirstWord(p);
                shortForms += (shortForms.empty() ? "" : ", ") + (word.empty() ? ShortForm(p) : word);
            }
            return Fail(error, "unknown paper \"" + options.paper + "\"; the printer takes " +
                                   list + " (or " + shortForms + ")");
        }
        // The driver heeds a public field only if its dmFields bit is set, so each change sets
        // both.
        in->dmFields |= DM_PAPERSIZE;
        in->dmPaperSize = static_cast<SHORT>(codes[row]);
    }
    if (options.orientation != 0) {
        in->dmFields |= DM_ORIENTATION;
        in->dmOrientation = static_cast<SHORT>(options.orientation);
    }
    if (options.copies != 0) {
        // dmCopies is 16-bit whatever the driver answers.
        const DWORD limit = maxCopies == static_cast<DWORD>(-1) || maxCopies > 32767 ? 32767
                                                                                     : maxCopies;
        // The cast also turns away negative counts: -1 becomes 4294967295, above any limit.
        if (static_cast<DWORD>(options.copies) > limit) {
            return Fail(error, "the printer makes at most " + std::to_string(limit) +
                                   " copies of a page, not " + std::to_string(options.copies));
        }
        in->dmFields |= DM_COPIES;
        in->dmCopies = static_cast<SHORT>(options.copies);
    }
    // The private settings, where the driver's own pages keep them.
    if (options.zoom != 0) Put32(&current, layout.zoom, static_cast<DWORD>(options.zoom));
    if (!block.empty()) {
        if (block.size() > layout.parameterAreaSize) {
            return Fail(error, "the parameter block does not fit the devmode");
        }
        Put32(&current, layout.blockValid, 1);
        Put32(&current, layout.blockLength, static_cast<DWORD>(block.size()));
        // Clears the whole area first, so a shorter block leaves no bytes of an earlier one behind
        // it.
        std::memset(current.data() + layout.parameterArea, 0, layout.parameterAreaSize);
        std::memcpy(current.data() + layout.parameterArea, block.data(), block.size());
    }

    devmode->assign(size, 0);
    auto* out = reinterpret_cast<DEVMODEW*>(devmode->data());
    // The driver merges the settings from in into its own and writes the complete devmode to out;
    // success is 1 (IDOK).
    const LONG result = drivers.documentProperties(nullptr, drivers.printer, name.data(), out, in,
                                                   DM_IN_BUFFER | DM_OUT_BUFFER);
    if (result != 1) {
        return Fail(error, "the user-interface driver did not resolve the settings: " +
                               DescribeError(GetLastError()));
    }
    // The private offsets used below hold only for this layout.
    if (out->dmSize != layout.publicSize || out->dmDriverExtra != layout.privateSize) {
        return Fail(error, "the user-interface driver handed back a devmode of another layout");
    }

    // The driver keeps its previous value for anything it does not accept, silently; a print
    // that silently differs from what was asked for is worse than none.
    settings->paperCode = out->dmPaperSize;
    settings->paperName.clear();
    for (DWORD i = 0; i < papers; ++i) {
        // dmPaperSize is signed and the codes are not: without the cast, code 0x8001 would be
        // compared with -32767 and never match. If a code is listed twice, the last name stays.
        if (codes[i] == static_cast<WORD>(out->dmPaperSize)) settings->paperName = paperNames[i];
    }
    settings->orientation = out->dmOrientation;
    settings->copies = out->dmCopies;
    settings->zoom = static_cast<int>(Get32(*devmode, layout.zoom));
    settings->blockValid = Get32(*devmode, layout.blockValid);
    settings->blockLength = Get32(*devmode, layout.blockLength);
    // True when no block was requested; otherwise the flag, the length and the stored bytes must
    // all match it.
    const bool blockTaken =
        block.empty() || (settings->blockValid == 1 && settings->blockLength == block.size() &&
                          std::memcmp(devmode->data() + layout.parameterArea, block.data(),
                                      block.size()) == 0);
    // Only options that were asked for are compared, since an unset one may take whatever value
    // the driver chose. On this failure *settings and *devmode are already filled, so callers must
    // go by the return value.
    if ((options.paper.empty() ? false : settings->paperCode != in->dmPaperSize) ||
        (options.orientation != 0 && settings->orientation != options.orientation) ||
        (options.copies != 0 && settings->copies != options.copies) ||
        (options.zoom != 0 && settings->zoom != options.zoom) || !blockTaken) {
        return Fail(error, "the user-interface driver did not take the settings asked for");
    }
    return true;
}
