// What the CUPS driver tests share: running programs with a private CUPS set-up (cupsfilter
// with the project's PPD and filters, no scheduler), writing CUPS raster, reading command
// streams, and the reference: the same picture printed by an application through the
// user-interface driver and the graphics driver on the GDI stand-in, without CUPS.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "test_images.h"

struct RunResult {
    int status = -1;       // exit status, or 128 + signal
    std::string errors;    // what the program wrote to standard error
};

// Runs argv[0] with extra environment variables; standard input from `input` (empty: none),
// standard output into `output`.
RunResult RunProgram(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& environment,
                     const std::string& input, const std::string& output);

// A private CUPS configuration in a scratch folder: filter folder with the system's filters
// and ours, server root with our MIME files and a presets folder.
struct CupsSetup {
    std::string folder;
    std::string filesConf;   // cups-files.conf for cupsfilter -c
    std::string serverRoot;  // CUPS_SERVERROOT
    std::string presets;     // <server root>/qpx-p4410/presets
    std::string ppd;         // the built PPD
};
const CupsSetup& SharedCupsSetup();

// cupsfilter -c <conf> -p <ppd> -e -m <mime> [-o ...] <input> > output
RunResult RunCupsfilter(const std::string& input, const std::string& mime,
                        const std::vector<std::string>& options, const std::string& output);

// A filter of ours run directly as CUPS runs it: program 1 user title copies options [file].
RunResult RunFilter(const std::string& program, const std::string& copies,
                    const std::string& options, const std::string& input,
                    const std::string& output);

std::string ScratchFolder();  // a fresh folder for one test

// ---- CUPS raster ------------------------------------------------------------------------

struct RasterSpec {
    RgbPicture picture;
    double pageWidthPoints = 0;   // cupsPageSize
    double pageHeightPoints = 0;
    double boxLeft = 0, boxBottom = 0, boxRight = 0, boxTop = 0;  // cupsImagingBBox, points
    unsigned resolution = 300;
    unsigned colorSpace = 1;      // CUPS_CSPACE_RGB
    std::string pageSizeName;
};
// A full page of the paper with this many dots, in points.
RasterSpec FullPageRaster(const RgbPicture& picture, int widthDots, int heightDots);
bool WriteRaster(const std::string& path, const std::vector<RasterSpec>& pages);

// ---- Command streams ----------------------------------------------------------------------

struct StreamPageBytes {
    std::vector<uint8_t> record;   // parameter-block record
    std::vector<uint8_t> header;   // 16 bytes
    int lineLength = 0;
    int lineCount = 0;
    std::vector<uint8_t> raster;
};
// False when the bytes are not a well-formed stream.
bool SplitStream(const std::vector<uint8_t>& stream, std::vector<StreamPageBytes>* pages);

// ---- The reference: an application printing the picture without CUPS ----------------------

struct ReferenceJob {
    int paperCode;
    bool landscape;
    int zoom;
    int copies = 1;
    const std::vector<uint8_t>* block = nullptr;  // privParameterArea, 4336 bytes
};
// The picture stretched (HALFTONE) into `destination` of the page bitmap, given in dots of
// the page at 300 dpi as oriented (scaled to the zoomed bitmap like an application does);
// the whole page when null. Returns the command stream of the one page.
std::vector<uint8_t> ReferenceStream(const ReferenceJob& job, const RgbPicture& picture,
                                     const int* destinationDots = nullptr);

// ---- Comparing rasters ------------------------------------------------------------------

struct RasterDifference {
    double mean = 0;          // mean absolute difference per sample
    double overThreshold = 0; // share of samples that differ by more than 48
    int maximum = 0;
};
RasterDifference CompareRasters(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
