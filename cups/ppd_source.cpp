// qpx-ppd-source: writes the PPD compiler source of the printer to standard output. The build
// turns it into the PPD with ppdc, so the page sizes always come from the drivers' paper table.
//
//   qpx-ppd-source [--presets DIR]
//
// With --presets, every preset installed in DIR becomes a choice of the colour-correction
// option, so an administrator can regenerate the PPD after installing presets; without it the
// option offers "None" only (a job may still name an installed preset).
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cups/cups_options.h"
#include "cups/cups_paper.h"
#include "cups/preset_store.h"

namespace {

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void WritePageSizes() {
    for (int i = 0; i < CupsPaperCount(); ++i) {
        const CupsPaper& paper = CupsPaperAt(i);
        std::string w = DotsAsPoints(paper.widthDots);
        std::string l = DotsAsPoints(paper.lengthDots);
        std::string code = "<</PageSize[" + w + " " + l + "]/ImagingBBox null>>setpagedevice";
        // The printer prints the whole page: no margins, all of it imageable.
        std::printf("  %sCustomMedia %s %s %s 0 0 0 0 %s %s\n", i == 0 ? "*" : "",
                    Quoted(paper.keyword + "/" + paper.name).c_str(), w.c_str(), l.c_str(),
                    Quoted(code).c_str(), Quoted(code).c_str());
    }
}

void WriteChoices(const char* option, const char* text, const int* values, int count,
                  int defaultValue, const char* unit) {
    std::printf("  Option %s PickOne AnySetup 10\n", Quoted(std::string(option) + "/" + text).c_str());
    for (int i = 0; i < count; ++i) {
        std::string value = std::to_string(values[i]);
        std::printf("    %sChoice %s \"\"\n", values[i] == defaultValue ? "*" : "",
                    Quoted(value + "/" + value + unit).c_str());
    }
}

std::vector<std::string> InstalledPresets(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    const size_t suffix = std::strlen(kPresetFileSuffix);
    while (dirent* entry = readdir(dir)) {
        std::string file = entry->d_name;
        if (file.size() <= suffix || file.compare(file.size() - suffix, suffix, kPresetFileSuffix) != 0) {
            continue;
        }
        std::string name = file.substr(0, file.size() - suffix);
        PresetBlock block;
        std::string error;
        if (PresetNameIsValid(name) && name != kNoPreset && LoadPreset(folder, name, &block, &error)) {
            names.push_back(name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    std::string presetFolder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--presets") == 0 && i + 1 < argc) {
            presetFolder = argv[++i];
        } else {
            std::fprintf(stderr, "usage: qpx-ppd-source [--presets DIR]\n");
            return 2;
        }
    }

    std::printf("// PPD compiler source of the QPX-P4410, written by qpx-ppd-source.\n");
    std::printf("#include <font.defs>\n#include <media.defs>\n#include <raster.defs>\n\n");
    std::printf("Version \"1.0\"\n\n{\n  Manufacturer \"Quorvel\"\n  ModelName \"QPX-P4410\"\n");
    std::printf("  Attribute NickName \"\" \"Quorvel QPX-P4410\"\n");
    std::printf("  Attribute 1284DeviceID \"\" \"MFG:Quorvel;MDL:QPX-P4410;CMD:QPX;\"\n");
    std::printf("  PCFileName \"%s\"\n", kPpdFileName);
    std::printf("  DriverType custom\n");
    // The printer makes the copies: the count travels in every page header.
    std::printf("  ManualCopies No\n  ColorDevice Yes\n  Throughput 1\n");
    std::printf("  Filter \"%s 0 qpxtoprinter\"\n", kStreamMimeType);
    std::printf("  HWMargins 0 0 0 0\n  VariablePaperSize No\n");
    WritePageSizes();
    std::printf("  *Resolution - 8 0 0 0 \"300dpi/300 dpi\"\n");
    std::printf("  *ColorModel \"RGB/Color\" rgb chunky 0\n");

    WriteChoices(kZoomOption, "Zoom", kZoomChoices, kZoomChoiceCount, kDefaultZoom, " %");
    WriteChoices(kToneOption, "Tone", kToneChoices, kToneChoiceCount, kDefaultTonePercent, " %");

    std::printf("  Option %s PickOne AnySetup 10\n",
                Quoted(std::string(kPresetOption) + "/Colour correction").c_str());
    std::printf("    *Choice %s \"\"\n", Quoted(std::string(kNoPreset) + "/None").c_str());
    if (!presetFolder.empty()) {
        for (const std::string& name : InstalledPresets(presetFolder)) {
            std::printf("    Choice %s \"\"\n", Quoted(name + "/" + name).c_str());
        }
    }

    std::printf("  Group \"InstallableOptions/Installable Options\"\n");
    std::printf("  Option %s PickOne AnySetup 10\n",
                Quoted(std::string(kVariantOption) + "/Printer variant").c_str());
    std::printf("    *Choice \"%s/First thermal engine\" \"\"\n", kVariantChoices[0]);
    std::printf("    Choice \"%s/Second thermal engine\" \"\"\n", kVariantChoices[1]);
    std::printf("}\n");
    return 0;
}
