// Perceptual: black-point scaling of lightness and a soft chroma knee at 80 % of the gamut
// boundary, at constant lightness and hue. Relative colorimetric: colours inside the gamut stay,
// others are clipped to the boundary on the line toward the mid grey L* 50. Saturation: chroma
// raised by 20 % first, then clipped the same way.
#include "gamut_mapping.h"

#include <algorithm>
#include <cmath>

namespace print_model {
namespace {

constexpr double kKnee = 0.80;
constexpr double kSaturationBoost = 1.20;
constexpr double kLargestKneeRatio = 0.999;
constexpr double kClipAnchorLightness = 50.0;

void ToPolar(const double lab[3], double* chroma, double* hue) {
    *chroma = std::hypot(lab[1], lab[2]);
    *hue = std::atan2(lab[2], lab[1]);
}

void FromPolar(double lightness, double chroma, double hue, double lab[3]) {
    lab[0] = lightness;
    lab[1] = chroma * std::cos(hue);
    lab[2] = chroma * std::sin(hue);
}

}  // namespace

GamutMapper MakeGamutMapper(const DyePrintModel& model) {
    return GamutMapper{&model, NeutralBlackLightness(model)};
}

void MapIntoGamut(const GamutMapper& g, Intent intent, const double lab[3], double mapped[3]) {
    double chroma, hue;
    ToPolar(lab, &chroma, &hue);
    double black = g.blackLightness;
    if (intent == Intent::kPerceptual) {
        double l = black + (100.0 - black) * std::clamp(lab[0], 0.0, 100.0) / 100.0;
        double boundary = MaxChroma(*g.model, l, hue);
        double knee = kKnee * boundary;
        double c = chroma;
        if (c > knee) {
            double span = boundary - knee;
            c = span > 0.0 ? knee + span * std::tanh((c - knee) / span) : knee;
        }
        FromPolar(l, c, hue, mapped);
        return;
    }
    double target[3];
    FromPolar(lab[0], intent == Intent::kSaturation ? chroma * kSaturationBoost : chroma, hue, target);
    double rgb[3];
    if (LabToDevice(*g.model, target, rgb)) {
        std::copy(target, target + 3, mapped);
        return;
    }
    // The anchor is inside the gamut; the last in-gamut point on the line toward it is the clip.
    const double anchor[3] = {kClipAnchorLightness, 0.0, 0.0};
    double low = 0.0, high = 1.0;
    for (int i = 0; i < 40; ++i) {
        double t = 0.5 * (low + high), p[3];
        for (int k = 0; k < 3; ++k) p[k] = anchor[k] + t * (target[k] - anchor[k]);
        (LabToDevice(*g.model, p, rgb) ? low : high) = t;
    }
    for (int k = 0; k < 3; ++k) mapped[k] = anchor[k] + low * (target[k] - anchor[k]);
}

void UnmapPerceptual(const GamutMapper& g, const double printed[3], double lab[3]) {
    double chroma, hue;
    ToPolar(printed, &chroma, &hue);
    double black = g.blackLightness;
    double l = std::clamp((printed[0] - black) * 100.0 / (100.0 - black), 0.0, 100.0);
    double boundary = MaxChroma(*g.model, std::clamp(printed[0], black, 100.0), hue);
    double knee = kKnee * boundary;
    double c = chroma;
    if (c > knee && boundary > knee) {
        double span = boundary - knee;
        c = knee + span * std::atanh(std::min((c - knee) / span, kLargestKneeRatio));
    }
    FromPolar(l, c, hue, lab);
}

}  // namespace print_model
