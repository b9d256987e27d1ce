// The engine record: creation from a type and an optional parameter file, per-page set-up, and
// the dispatch of a line to the fast kernel or the plain formulas.
#include <algorithm>
#include <cstring>

#include "platform/kernel.h"
#include "thermal/engine1/parameter_file.h"
#include "thermal/engine1/tank_engine.h"

namespace calorix {

TankEngine* CreateEngine(LONG type, LPCSTR parameterFile, SHORT* status) {
    *status = kStatusNoMemory;
    auto* engine = static_cast<TankEngine*>(GlobalAlloc(GPTR, sizeof(TankEngine)));
    if (!engine) return nullptr;
    engine->marker = kEngineMarker;
    engine->type = type;

    if (type < 1 || type > kChannelCount) {
        *status = kStatusBadType;
    } else {
        FillByteProducts();
        for (int k = 0; k < type; ++k) {
            engine->channels[k].active = TRUE;
            // A channel never given a set still has a model that cannot fail (ceiling 1).
            engine->channels[k].model = ModelFromParameters(TankParameterSet{});
        }
        *status = parameterFile ? ReadParameterFile(parameterFile, type, &engine->loadedSets)
                                : kStatusOk;
    }
    if (*status != kStatusOk) {
        DestroyEngine(engine);
        return nullptr;
    }
    return engine;
}

void DestroyEngine(TankEngine* engine) {
    if (!engine) return;
    for (TankChannel& channel : engine->channels) ReleaseChannel(&channel);
    engine->marker = 0;
    GlobalFree(engine);
}

TankEngine* EngineFromHandle(HANDLE handle) {
    auto* engine = static_cast<TankEngine*>(handle);
    return engine && engine->marker == kEngineMarker ? engine : nullptr;
}

SHORT SetDotsPerLine(TankEngine* engine, LONG dots) {
    // Rows of the old width are of no use any more, whatever happens next.
    for (TankChannel& channel : engine->channels) {
        if (channel.heat) GlobalFree(channel.heat);
        channel.heat = nullptr;
        channel.heatCells = 0;
    }
    if (dots < 0 || dots > kMaxDotsPerLine) {
        engine->dotsPerLine = 0;
        return kStatusNoMemory;
    }
    engine->dotsPerLine = static_cast<WORD>(dots);
    const DWORD cells = static_cast<DWORD>(dots) + 2;
    for (TankChannel& channel : engine->channels) {
        if (!channel.active) continue;
        auto* row = static_cast<LONG*>(GlobalAlloc(GPTR, cells * sizeof(LONG)));
        if (!row) return kStatusNoMemory;
        channel.heat = row;
        channel.heatCells = cells;
        channel.rowBound = 0;  // GPTR memory starts zeroed
    }
    return kStatusOk;
}

SHORT SelectParameterSet(TankEngine* engine, LONG setNumber) {
    const DWORD set = static_cast<DWORD>(setNumber) & 0xFF;
    if (set >= engine->loadedSets) return kStatusNoSuchSet;
    for (int k = 0; k < kChannelCount; ++k) {
        if (engine->channels[k].active)
            GiveChannelParameters(&engine->channels[k], ParameterTableRow(k, static_cast<int>(set)));
    }
    return kStatusOk;
}

void SetChannelParameters(TankEngine* engine, int channel, const TankParameterSet& set) {
    if (engine->channels[channel].active) GiveChannelParameters(&engine->channels[channel], set);
}

void StartPage(TankEngine* engine) {
    for (TankChannel& channel : engine->channels) {
        if (!channel.active || !channel.heat) continue;
        std::fill(channel.heat, channel.heat + channel.heatCells, channel.model.startHeat);
        channel.rowBound = channel.model.startHeat;
    }
}

namespace {

// A fast kernel indexes its table with the cells' heat, so a row filled under a larger ceiling
// (parameters changed within a page) goes through the plain formulas until the lines have
// brought every cell within the ceiling again.
bool FastKernelServes(const TankChannel& channel, WORD dots) {
    return ChannelHasRow(channel, dots) && ChannelUsesFastPath(channel) &&
           channel.rowBound <= channel.model.ceiling;
}

// The vector kernel serves two or more channels whose sets it can take; otherwise, and for a
// single channel, whose chain alone leaves the scalar units idle anyway, the scalar one.
void FilterFast(TankChannel* const* channels, int count, WORD dots, int stride, const BYTE* in,
                BYTE* out) {
    bool vector = ActiveKernel() == KernelChoice::kAvx2 && count > 1;
    for (int k = 0; k < count && vector; ++k) vector = Avx2KernelServes(channels[k]->model);
    if (vector) FilterLineAvx2(channels, count, dots, stride, in, out);
    else FilterLineScalar(channels, count, dots, stride, in, out);
}

}  // namespace

void FilterLine(TankEngine* engine, int first, int count, int stride, const BYTE* in, BYTE* out) {
    const WORD dots = engine->dotsPerLine;
    const bool plainForced = ActiveKernel() == KernelChoice::kPlain;
    TankChannel* fast[kChannelCount];
    bool allFast = !plainForced;
    for (int k = 0; k < count; ++k) {
        TankChannel& channel = engine->channels[first + k];
        allFast = allFast && FastKernelServes(channel, dots);
        fast[k] = &channel;
    }
    if (allFast) {
        FilterFast(fast, count, dots, stride, in, out);
    } else {
        for (int k = 0; k < count; ++k) {
            TankChannel& channel = engine->channels[first + k];
            if (!ChannelHasRow(channel, dots)) {
                // No heat row (the last width change failed or has not happened): nothing to
                // correct with, so the channel's bytes pass as they are.
                for (DWORD i = 0; i < dots; ++i)
                    out[static_cast<SIZE_T>(i) * stride + k] = in[static_cast<SIZE_T>(i) * stride + k];
            } else if (!plainForced && FastKernelServes(channel, dots)) {
                TankChannel* one = &channel;
                FilterFast(&one, 1, dots, stride, in + k, out + k);
            } else {
                FilterChannelLinePlain(&channel, dots, stride, in + k, out + k);
            }
        }
    }
    // Every line leaves the cells 1 .. dots within the ceiling it ran with; a border cell that
    // no dot has spread into keeps what it had, less the decay.
    for (int k = 0; k < count; ++k) {
        TankChannel& channel = engine->channels[first + k];
        if (ChannelHasRow(channel, dots))
            channel.rowBound = std::max({channel.model.ceiling, channel.heat[0], channel.heat[dots + 1]});
    }
}

}  // namespace calorix
