/*
 * Works out how a converted page is laid out, names its files, and writes the data together with
 * an optional RGB preview. The layout carries the byte count that the data writer uses and the
 * plane geometry that the preview unpacks, so both depend on PageOutputLayoutFor matching the
 * engine's buffer. Writing goes through temporary names, and a failure at any step removes the
 * page's files under both kinds of name.
 */
#include "tools/common/page_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/common/png_preview.h"

namespace {

// 6 x 9 pages stay with the first engine on both printer variants.
constexpr DWORD kFirstEngineOnlyWidth = 1844;
constexpr DWORD kFirstEngineOnlyLines = 2740;

// Shared by the writer and RemovePageOutputs, which must agree on it for leftovers to be found.
constexpr const char* kTemporarySuffix = ".part";

bool WriteDataFile(const std::string& path, const BYTE* data, ULONGLONG bytes, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(data, 1, static_cast<size_t>(bytes), file) == bytes;
    // Saved because fclose may change errno, which would hide the reason for a short write.
    int writeErrno = errno;
    // Closing flushes buffered data, so a full disk may show up first here. An earlier write error
    // keeps its own errno.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        writeErrno = errno;
    }
    if (!ok) *error = "cannot write " + path + ": " + std::strerror(writeErrno);
    return ok;
}

bool Rename(const std::string& from, const std::string& to, std::string* error) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    *error = "cannot rename " + from + " to " + to + ": " + std::strerror(errno);
    return false;
}

}  // namespace

// For a width of 1844, 9 x 1844 is 16596 bits, which take 2075 bytes; that is odd, so the line
// occupies 2076.
DWORD NineBitPlaneLineBytes(DWORD width) {
    DWORD bytes = (9 * width + 7) / 8;
    return bytes + (bytes & 1);
}

// For example, variant 2 at 1844 x 1240 gives 3 x 1240 x 2076 = 7722720 bytes, while 1844 x 2740
// gives RGB lines of 15157680 bytes for either variant. Any variant other than 2 also gets RGB
// lines.
PageOutputLayout PageOutputLayoutFor(int variant, DWORD width, DWORD lines) {
    PageOutputLayout layout{};
    layout.width = width;
    layout.lines = lines;
    bool sixByNine = width == kFirstEngineOnlyWidth && lines == kFirstEngineOnlyLines;
    if (variant == 2 && !sixByNine) {
        layout.layout = OutputLayout::kNineBitPlanes;
        layout.planeLineBytes = NineBitPlaneLineBytes(width);
        layout.bytes = static_cast<ULONGLONG>(kNineBitPlaneCount) * lines * layout.planeLineBytes;
    } else {
        layout.layout = OutputLayout::kRgbLines;
        layout.bytes = static_cast<ULONGLONG>(width) * lines * 3;
    }
    return layout;
}

// Index 1 starts at bit 9, so byte 1 with shift 1: the pair moves right by 6 and the mask drops
// the bit left over from value 0. Index 7 ends exactly on a byte boundary, with shift 7 and no
// move. The index must be below the line's width, as nothing here checks it.
WORD NineBitValue(const BYTE* planeLine, DWORD index) {
    DWORD bit = 9 * index;
    const BYTE* p = planeLine + bit / 8;
    DWORD shift = bit % 8;
    // The value spans two bytes: the low (8 - shift) bits of the first, then the top
    // (shift + 1) bits of the second.
    DWORD pair = (static_cast<DWORD>(p[0]) << 8) | p[1];
    return static_cast<WORD>((pair >> (7 - shift)) & 0x1FF);
}

void PreviewRgbFromPageOutput(const PageOutputLayout& layout, const BYTE* data,
                              std::vector<BYTE>* rgb) {
    size_t pixels = static_cast<size_t>(layout.width) * layout.lines;
    if (layout.layout == OutputLayout::kRgbLines) {
        rgb->assign(data, data + pixels * 3);
        return;
    }
    rgb->resize(pixels * 3);
    // Planes lie one after another without a gap, so plane p starts at p times this size.
    size_t planeBytes = static_cast<size_t>(layout.lines) * layout.planeLineBytes;
    // Plane p carries component 2 - p of every dot.
    for (int plane = 0; plane < kNineBitPlaneCount; ++plane) {
        int component = 2 - plane;
        const BYTE* planeData = data + plane * planeBytes;
        for (DWORD y = 0; y < layout.lines; ++y) {
            const BYTE* line = planeData + static_cast<size_t>(y) * layout.planeLineBytes;
            // Starts at the component's own byte of the first dot; steps of 3 then fill that
            // colour and leave the other two to their planes.
            BYTE* out = rgb->data() + static_cast<size_t>(y) * layout.width * 3 + component;
            for (DWORD x = 0; x < layout.width; ++x) out[3 * x] = NineBitToLight(NineBitValue(line, x));
        }
    }
}

// Directory "out", job "a" and page 2 give "out/a.page2.prn". An empty directory gets no slash,
// which would turn the path into one from the root.
PageOutputFiles PageOutputPaths(const std::string& directory, const std::string& jobName,
                                DWORD pageNumber, bool preview) {
    std::string base = directory;
    if (!base.empty() && base.back() != '/') base += '/';
    base += jobName + ".page" + std::to_string(pageNumber);
    PageOutputFiles files;
    files.dataPath = base + ".prn";
    if (preview) files.previewPath = base + ".png";
    return files;
}

// Both temporary files are finished before the first rename, so a preview that fails cannot leave
// a finished data file behind.
bool WritePageOutputs(const PageOutputFiles& files, const PageOutputLayout& layout,
                      const BYTE* data, std::string* error) {
    std::string dataTemp = files.dataPath + kTemporarySuffix;
    std::string previewTemp = files.previewPath + kTemporarySuffix;
    bool ok = WriteDataFile(dataTemp, data, layout.bytes, error);
    if (ok && !files.previewPath.empty()) {
        std::vector<BYTE> rgb;
        PreviewRgbFromPageOutput(layout, data, &rgb);
        ok = WriteRgbPng(previewTemp, rgb.data(), layout.width, layout.lines, error);
    }
    if (ok) ok = Rename(dataTemp, files.dataPath, error);
    if (ok && !files.previewPath.empty()) ok = Rename(previewTemp, files.previewPath, error);
    // Also covers a failed second rename, when the data file already has its final name.
    if (!ok) RemovePageOutputs(files);
    return ok;
}

// Results of remove are ignored because some of these names usually do not exist. An empty preview
// path is skipped, or its suffix alone would name a file.
void RemovePageOutputs(const PageOutputFiles& files) {
    for (const std::string* path : {&files.dataPath, &files.previewPath}) {
        if (path->empty()) continue;
        std::remove(path->c_str());
        std::remove((*path + kTemporarySuffix).c_str());
    }
}
