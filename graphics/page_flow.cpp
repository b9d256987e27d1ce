// The job and page flow: when the page prologue (parameter-block record, canvas, placement start,
// page header) is written, when rendered bands are placed on the canvas, and when the raster is
// emitted and flushed. An unbanded page has its prologue at DrvStartPage and its raster at
// DrvSendPage; a banded page has both inside DrvNextBand, at its first and last band.
#include "graphics/ddi_entry_points.h"
#include "graphics/device_record.h"
#include "graphics/surface.h"

using namespace graphics;

namespace {

constexpr POINTL kNoMoreBands = {-1, -1};

bool Landscape(const DeviceRecord* r) { return r->orientation == kLandscape; }

void PageProlog(DeviceRecord* r) {
    PageSettings& page = r->page;
    WriteParameterBlockRecord(&r->writer, page.blockValid, page.blockLength, page.parameterArea);
    BYTE header[kPageHeaderSize];
    BuildPageHeader(header, page.paperCode, r->copies);
    // The canvas is white wherever this page's lines do not reach; it is whitened there just
    // before the raster goes out (WhitenUnplaced), not here, so that pixels a line will cover
    // are written once.
    // Source lines run along the bitmap rows of a portrait page and down its columns of a
    // landscape one.
    const LONG lineLength = Landscape(r) ? r->pageHeight : r->pageWidth;
    const LONG lineCount = Landscape(r) ? r->pageWidth : r->pageHeight;
    PlacementStart(&page.placement, page.zoom, page.canvasWidth, page.canvasHeight, lineLength,
                   lineCount);
    SpoolWrite(&r->writer, header, kPageHeaderSize);
    r->writer.pageOpen = TRUE;
}

void PlaceCurrentBand(DeviceRecord* r, SURFOBJ* pso) {
    const BandRecord& band = r->bands.bands[r->currentBand];
    if (!band.render) return;
    SURFOBJ* target = DrawingTarget(r, pso);
    if (!target || !target->pvScan0 || !r->workBuffers[kCanvasBuffer]) return;
    PlacementBuffers buffers = {r->workBuffers[kCanvasBuffer], r->workBuffers[kGatherBuffer],
                                r->workBufferSizes[kGatherBuffer]};
    PlaceBand(&r->page.placement, buffers, static_cast<const BYTE*>(target->pvScan0), band,
              Landscape(r));
}

void EmitRaster(DeviceRecord* r) {
    const BYTE* canvas = r->workBuffers[kCanvasBuffer];
    if (canvas) {
        WhitenUnplaced(&r->page.placement, r->workBuffers[kCanvasBuffer]);
        EmitPageRaster(&r->writer, canvas, r->page.canvasWidth, r->page.canvasHeight,
                       RasterOrderFor(r->page.paperCode, r->orientation),
                       r->workBuffers[kRasterLineBuffer], r->workBufferSizes[kRasterLineBuffer]);
    }
    r->writer.pageOpen = FALSE;
}

void ToFirstBand(DeviceRecord* r) {
    r->currentBand = 0;
    r->bandOrigin = {r->bands.bands[0].x, r->bands.bands[0].y};
}

DeviceRecord* RecordOrFail(SURFOBJ* pso) {
    DeviceRecord* r = DeviceRecordOfSurface(pso);
    if (!r) SetLastError(ERROR_INVALID_PARAMETER);
    return r;
}

}  // namespace

BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
    DeviceRecord* r = RecordOrFail(pso);
    if (!r) return FALSE;
    SpoolFlush(&r->writer);
    return TRUE;
}

BOOL APIENTRY DrvStartPage(SURFOBJ* pso) {
    DeviceRecord* r = RecordOrFail(pso);
    if (!r) return FALSE;
    RefreshPageSettings(r);
    if (r->banding) return TRUE;  // the first DrvNextBand writes the prologue
    PageProlog(r);
    ToFirstBand(r);
    EraseSurface(r, pso);
    return TRUE;
}

BOOL APIENTRY DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
    DeviceRecord* r = RecordOrFail(pso);
    if (!r) return FALSE;
    ToFirstBand(r);
    if (pptl) *pptl = r->bandOrigin;
    EraseSurface(r, pso);
    return TRUE;
}

BOOL APIENTRY DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
    DeviceRecord* r = RecordOrFail(pso);
    if (!r) return FALSE;
    if (r->currentBand == 0) PageProlog(r);
    PlaceCurrentBand(r, pso);
    EraseSurface(r, pso);
    if (r->currentBand + 1 < r->bands.count) {
        ++r->currentBand;
        const BandRecord& next = r->bands.bands[r->currentBand];
        r->bandOrigin = {next.x, next.y};
        if (pptl) *pptl = r->bandOrigin;
        return TRUE;
    }
    EmitRaster(r);
    SpoolFlush(&r->writer);
    ToFirstBand(r);
    if (pptl) *pptl = kNoMoreBands;
    return TRUE;
}

BOOL APIENTRY DrvSendPage(SURFOBJ* pso) {
    DeviceRecord* r = RecordOrFail(pso);
    if (!r) return FALSE;
    if (r->banding) return TRUE;  // the last DrvNextBand finished the page
    r->currentBand = 0;
    PlaceCurrentBand(r, pso);
    EraseSurface(r, pso);
    EmitRaster(r);
    SpoolFlush(&r->writer);
    return TRUE;
}

BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG fl) {
    // An aborted document ends the same way: nothing is written to complete it.
    DeviceRecord* r = RecordOrFail(pso);
    if (!r) return FALSE;
    SpoolFlush(&r->writer);
    r->writer.pageOpen = FALSE;
    r->writer.spoolError = FALSE;
    RefreshPageSettings(r);
    return TRUE;
}

BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
    DeviceRecord* oldRecord = DeviceRecordOf(dhpdevOld);
    DeviceRecord* newRecord = DeviceRecordOf(dhpdevNew);
    if (!oldRecord || !newRecord) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The old page goes out from the old canvas; the new record starts with its own settings, an
    // empty writer and clear stream state (a SETCOPYCOUNT on the old record stays behind).
    if (oldRecord->writer.pageOpen) EmitRaster(oldRecord);
    SpoolFlush(&oldRecord->writer);
    return TRUE;
}
