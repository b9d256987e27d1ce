// The colour-matching stage through the filter engine's exports: pages compared with the
// library's own SDKCM exports called directly on the same page (then the first thermal engine,
// as every page goes through it), the intents, the output tone curve folded into the world,
// profiles that cannot serve, every allocation of a page preparation failing, and the world's
// lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "colour/pixel_map.h"
#include "colour/profile_access.h"
#include "data/profiles/icc_writer.h"
#include "engine_reference.h"
#include "filter/pipeline/colour_matching_stage.h"
#include "filter/pipeline/mtf_stage.h"
#include "filter/pipeline/parameter_block.h"
#include "filter_test_support.h"

namespace filter_test {
namespace {

using OpenProfileProc = LONG(WINAPI*)(LPCSTR, SDKCM_PROFILE_REF*);
using CloseProfileProc = LONG(WINAPI*)(SDKCM_PROFILE_REF*);
using CreateWorldProc = LPVOID(WINAPI*)(DWORD, SDKCM_PROFILE_REF*, const BYTE*, SDKCM_PROFILE_REF*,
                                        const BYTE*);
using DisposeWorldProc = LPVOID(WINAPI*)(LPVOID);
using MatchPixelMapProc = LONG(WINAPI*)(LPVOID, const SDKCM_PIXELMAP*, const SDKCM_PIXELMAP*);

// These must be the profiles a new instance is set to: the fixture names none itself, and Expected
// builds its reference from these two.
std::string DefaultInputProfile() { return DriverDir() + "/R17O50.ICC"; }
std::string DefaultOutputProfile() { return DriverDir() + "/P4410A1.ICC"; }

// Open descriptors of this process: the profiles must be closed once a build is over.
size_t OpenDescriptors() {
    size_t n = 0;
    // The iterator holds a descriptor of its own while it counts, so the result is one too high
    // each time. Compare two counts; do not use one as an absolute number.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// A profile file that lives as long as the object.
class ProfileFile {
public:
    // The file is written on construction and only its path is kept, so the object can be named in
    // a table of cases.
    ProfileFile(const TempDriverDir& dir, const std::string& name, const icc_writer::Bytes& bytes)
        : path_(dir.File(name)) {
        dir.Write(name, std::vector<BYTE>(bytes.begin(), bytes.end()));
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A header naming a data colour space, without any tag: enough to be opened (or refused) for its
// colour space, too little to make a stage from.
icc_writer::Bytes BareProfile(const char (&colourSpace)[5], const char (&pcs)[5]) {
    // The array parameters accept exactly four characters and the terminator, so short names need
    // their trailing blank: "RGB " compiles, "RGB" does not.
    icc_writer::Header header;
    header.deviceClass = icc_writer::Sig("prtr");
    header.colorSpace = icc_writer::Sig(colourSpace);
    header.pcs = icc_writer::Sig(pcs);
    return icc_writer::BuildProfile(header, {});
}

// The engine's exports called directly: open both profiles, build the world, match into a
// separate buffer, dispose. The same library the filter engine runs in.
std::vector<BYTE> ReferenceMatch(const FilterLibrary& lib, const std::string& input,
                                 const std::string& output, DWORD intent, const BYTE* outputCurves,
                                 const std::vector<BYTE>& raster, DWORD width, DWORD lines) {
    // The exports are looked up by name in the loaded library, so the reference runs the same
    // matching code as the page under test and differs only in who calls it.
    auto open = lib.Proc<OpenProfileProc>("SDKCMOpenProfile");
    auto close = lib.Proc<CloseProfileProc>("SDKCMCloseProfile");
    auto create = lib.Proc<CreateWorldProc>("SDKCMCreateColorWorld");
    auto dispose = lib.Proc<DisposeWorldProc>("SDKCMDisposeColorWorld");
    auto match = lib.Proc<MatchPixelMapProc>("SDKCMMatchPixelMap");
    SDKCM_PROFILE_REF source{};
    SDKCM_PROFILE_REF destination{};
    EXPECT_EQ(open(input.c_str(), &source), 0);
    EXPECT_EQ(open(output.c_str(), &destination), 0);
    LPVOID world = create(intent, &source, nullptr, &destination, outputCurves);
    // Both profiles are closed before the matching, since the world no longer needs them once it
    // is built.
    close(&source);
    close(&destination);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. The empty
    // page returned on failure then fails the caller's comparison as well.
    EXPECT_NE(world, nullptr);
    if (!world) return {};
    std::vector<BYTE> in = raster;
    std::vector<BYTE> matched(raster.size());
    const LONG w = static_cast<LONG>(width);
    // Rows are packed: 41 pixels make 123 bytes from one row to the next, without rounding up to a
    // multiple of four.
    SDKCM_PIXELMAP from{w, static_cast<LONG>(lines), 3, 3 * w, in.data()};
    SDKCM_PIXELMAP to{w, static_cast<LONG>(lines), 3, 3 * w, matched.data()};
    EXPECT_EQ(match(world, &from, &to), 0);
    dispose(world);
    return matched;
}

// A photo-like page: smooth ramps in all three components with some fine detail, so that many
// grid cells and interpolation weights take part.
std::vector<BYTE> ColourfulRaster(DWORD width, DWORD lines) {
    std::vector<BYTE> raster = PictureRaster(width, lines);
    std::vector<BYTE> noise = RandomRaster(raster.size(), 11);
    for (SIZE_T i = 0; i < raster.size(); ++i) {
        // Three parts picture and one part noise: 200 and 100 give 700 / 4 = 175. The largest sum,
        // 1020, gives 255, so the cast loses nothing.
        raster[i] = static_cast<BYTE>((raster[i] * 3 + noise[i]) / 4);
    }
    return raster;
}

// Runs pages through one instance that has colour matching as its only optional stage, and
// compares them with a reference put together from the library's exports and the first thermal
// engine. Tests change the settings through EditBlock and must pass Expected the intent, curves
// and raster that fit those settings. The allocation count taken before open has to be reached
// again after TearDown, so each test is also a leak check.
class ColourMatching : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib_.complete());
        ASSERT_FALSE(scratch_.path().empty());
        // Taken before open, so that the instance's own blocks are part of the leak check.
        baseline_ = PlatformLiveAllocationCount();
        SHORT error = -1;
        instance_ = lib_.open(&error);
        ASSERT_NE(instance_, nullptr);
        // Selects the first thermal engine, the one Expected finishes its reference with.
        ASSERT_TRUE(lib_.SetParam(instance_, 1, 0));
        // The stage on its own: colour matching on, MTF (on by default) off.
        std::vector<BYTE> block = lib_.GetBlock(instance_);
        // GetBlock returns a copy; the changes take effect only when SetBlock hands the whole
        // block back.
        ParameterBlockSetI32(block.data(), kColorMatchingOffset, 1);
        ParameterBlockSetI32(block.data(), kMtfFilterOffset, 0);
        ASSERT_TRUE(lib_.SetBlock(instance_, block));
    }
    void TearDown() override {
        PlatformResetAllocationFaults();
        // Runs after tests that have already closed the instance too, so a second close has to be
        // harmless.
        lib_.close(instance_);
        lib_.disposPtr(instance_);
        EXPECT_EQ(PlatformLiveAllocationCount(), baseline_) << "blocks leaked";
    }

    // Reads the whole block, changes it and writes it back. Settings that the edit leaves alone
    // keep their values, so a change made in one round of a loop is still there in the next.
    template <typename Edit>
    void EditBlock(Edit edit) {
        std::vector<BYTE> block = lib_.GetBlock(instance_);
        edit(block.data());
        ASSERT_TRUE(lib_.SetBlock(instance_, block));
    }
    PageResult Convert(const std::vector<BYTE>& raster) {
        return ConvertPage(lib_, instance_, raster, kWidth, kLines, 0, raster.size());
    }
    // What the page must be: matched by the exports, then corrected by the first engine.
    std::vector<BYTE> Expected(DWORD intent, const BYTE* outputCurves, const std::vector<BYTE>& raster) {
        // The sharpening stage is not part of this reference; a test that switches it on has to
        // pass a raster that is already sharpened.
        std::vector<BYTE> matched = ReferenceMatch(lib_, DefaultInputProfile(), DefaultOutputProfile(),
                                                   intent, outputCurves, raster, kWidth, kLines);
        return FirstEnginePage(DriverDir(), matched, kWidth, kLines);
    }

    static constexpr DWORD kWidth = 41;
    static constexpr DWORD kLines = 17;
    FilterLibrary lib_;
    TempDriverDir scratch_;
    void* instance_ = nullptr;
    SIZE_T baseline_ = 0;
    // Shared by the reference and the page under test, so the tests that call convert themselves
    // hand it a copy.
    std::vector<BYTE> raster_ = ColourfulRaster(kWidth, kLines);
};

TEST_F(ColourMatching, DefaultProfilesConvertThePageAsTheEngineExportsDo) {
    size_t descriptors = OpenDescriptors();
    PageResult page = Convert(raster_);
    ASSERT_EQ(page.result, 1);
    EXPECT_EQ(page.error, 0);
    EXPECT_EQ(page.outputLines, kLines);
    EXPECT_EQ(page.output, Expected(0, nullptr, raster_));
    // Without this check the comparison above would also pass if the profiles changed nothing and
    // the stage had been skipped.
    EXPECT_NE(page.output, FirstEnginePage(DriverDir(), raster_, kWidth, kLines))
        << "the printer profile changes the colours";
    EXPECT_EQ(OpenDescriptors(), descriptors) << "both profiles are closed after the build";
}

TEST_F(ColourMatching, EachRenderingIntentBuildsWithItsIntentIndex) {
    struct Case {
        SHORT renderingIntent;
        DWORD intentIndex;
    };
    // Absolute colorimetric and unknown settings build the perceptual world.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 0}, {-1, 0}, {0x7fff, 0}};
    std::vector<BYTE> byIndex[3];
    // The three reference pages are made once and must differ from one another; otherwise a
    // setting mapped to the wrong index would go unnoticed.
    for (DWORD index = 0; index < 3; ++index) byIndex[index] = Expected(index, nullptr, raster_);
    ASSERT_NE(byIndex[0], byIndex[1]);
    ASSERT_NE(byIndex[0], byIndex[2]);
    ASSERT_NE(byIndex[1], byIndex[2]);
    for (const Case& c : cases) {
        EditBlock([&](BYTE* block) { ParameterBlockSetRenderingIntent(block, c.renderingIntent); });
        PageResult page = Convert(raster_);
        ASSERT_EQ(page.result, 1) << c.renderingIntent;
        EXPECT_EQ(page.output, byIndex[c.intentIndex]) << "rendering intent " << c.renderingIntent;
        // Checks the mapping on its own as well, so a failure shows whether the index or the page
        // built from it is wrong.
        EXPECT_EQ(ColourMatchingIntentIndex(c.renderingIntent), c.intentIndex);
    }
}

// The output curve: master inverts, component 1 halves, component 3 doubles (to 255), channel 4
// (never applied to pixels) is arbitrary. Applied twice, the inversion would cancel out.
void WriteOutputCurve(BYTE* block, SHORT polarity) {
    // The master table comes first and the component table after it: 200 becomes 55 through the
    // master, then 27 in component 1 or 110 in component 3. Table 2 is not written and keeps what
    // the block held, so component 2 is expected to be only inverted.
    BYTE* record = ParameterBlockOutputCurve(block);
    for (DWORD i = 0; i < 256; ++i) {
        ToneCurveLut(record, 0)[i] = static_cast<BYTE>(255 - i);
        ToneCurveLut(record, 1)[i] = static_cast<BYTE>(i / 2);
        ToneCurveLut(record, 3)[i] = static_cast<BYTE>(std::min<DWORD>(2 * i, 255));
        // The product wraps at 256: entry 37 is 259 and is stored as 3.
        ToneCurveLut(record, 4)[i] = static_cast<BYTE>(i * 7);
    }
    ToneCurveSetPolarity(record, polarity);
}

TEST_F(ColourMatching, OutputCurveIsFoldedIntoTheWorldAndNotAppliedAgain) {
    struct Case {
        const char* what;
        LONG curveOn;
        SHORT polarity;
    };
    const Case cases[] = {
        {"light orientation", 1, 1},
        {"ink orientation, reflected into light", 1, 2},
        {"curve off: its tables play no part", 0, 1},
    };
    for (const Case& c : cases) {
        EditBlock([&](BYTE* block) {
            WriteOutputCurve(block, c.polarity);
            ParameterBlockSetI32(block, kOutputCurveOnOffset, c.curveOn);
        });
        std::vector<BYTE> curveSet;
        if (c.curveOn == 1) {
            // The tables are read back from the instance, so the reference is built from what was
            // really stored.
            std::vector<BYTE> block = lib_.GetBlock(instance_);
            const BYTE* record = ParameterBlockOutputCurve(block.data());
            for (DWORD t = 0; t < 5; ++t) {
                const BYTE* lut = ToneCurveLut(record, t);
                for (DWORD i = 0; i < 256; ++i) {
                    // Ink orientation is turned into light by reflecting both the input and the
                    // output. For the halving table, entry 55 is 255 - lut[200] = 255 - 100 = 155.
                    curveSet.push_back(c.polarity == 1 ? lut[i] : static_cast<BYTE>(255 - lut[255 - i]));
                }
            }
        }
        PageResult page = Convert(raster_);
        ASSERT_EQ(page.result, 1) << c.what;
        // The five tables lie end to end, 1280 bytes with the master first. An empty set becomes a
        // null pointer, which builds the world without curves.
        EXPECT_EQ(page.output, Expected(0, curveSet.empty() ? nullptr : curveSet.data(), raster_)) << c.what;
    }
}

TEST_F(ColourMatching, OutputCurveToBlackGivesABlackMatchedPage) {
    EditBlock([](BYTE* block) {
        // Only the master table is cleared; the black page expected below relies on the component
        // tables mapping 0 to 0.
        std::fill_n(ToneCurveLut(ParameterBlockOutputCurve(block), 0), 256, BYTE{0});
        ParameterBlockSetI32(block, kOutputCurveOnOffset, 1);
    });
    PageResult page = Convert(raster_);
    ASSERT_EQ(page.result, 1);
    std::vector<BYTE> black(raster_.size(), 0);
    // The first engine still works on the black page, so the reference is its output for black and
    // not a buffer of zeros.
    EXPECT_EQ(page.output, FirstEnginePage(DriverDir(), black, kWidth, kLines));
}

TEST_F(ColourMatching, UnusableProfilesFailThePagePreparation) {
    ProfileFile cmyk(scratch_, "cmyk.icc", BareProfile("CMYK", "Lab "));
    ProfileFile gray(scratch_, "gray.icc", BareProfile("GRAY", "XYZ "));
    ProfileFile tagless(scratch_, "tagless.icc", BareProfile("RGB ", "XYZ "));
    // Only the name is made; no file is written under it.
    const std::string missing = scratch_.File("missing.icc");
    struct Case {
        const char* what;
        std::string input;
        std::string output;
        // 1005 stands for a profile that cannot be opened or is not RGB, 1006 for an empty path,
        // and 1000 for a profile that opens but gives no world.
        SHORT expected;
    };
    const Case cases[] = {
        {"CMYK source", cmyk.path(), DefaultOutputProfile(), 1005},
        {"CMYK printer profile", DefaultInputProfile(), cmyk.path(), 1005},
        {"gray source", gray.path(), DefaultOutputProfile(), 1005},
        {"missing source", missing, DefaultOutputProfile(), 1005},
        {"missing printer profile", DefaultInputProfile(), missing, 1005},
        {"empty source path", "", DefaultOutputProfile(), 1006},
        {"empty printer profile path", DefaultInputProfile(), "", 1006},
        {"RGB profile without any stage", tagless.path(), DefaultOutputProfile(), 1000},
    };
    // Counted with the instance open and no page prepared, the state each failed preparation has
    // to return to.
    const SIZE_T before = PlatformLiveAllocationCount();
    const size_t descriptors = OpenDescriptors();
    for (const Case& c : cases) {
        EditBlock([&](BYTE* block) {
            ParameterBlockSetI32(block, kMtfFilterOffset, 1);   // its line block must go too
            ASSERT_TRUE(ParameterBlockSetText(block, kInputProfileOffset, c.input.c_str()));
            ASSERT_TRUE(ParameterBlockSetText(block, kOutputProfileOffset, c.output.c_str()));
        });
        SHORT error = 0;
        EXPECT_EQ(lib_.initpage(instance_, kWidth, kLines, 0, &error), 0) << c.what;
        EXPECT_EQ(error, c.expected) << c.what;
        EXPECT_EQ(PlatformLiveAllocationCount(), before) << c.what << ": nothing of the page is kept";
        EXPECT_EQ(OpenDescriptors(), descriptors) << c.what << ": every opened profile is closed";
        // Reset so that the 1006 must come from startpage and not from the failed initpage before
        // it.
        error = 0;
        EXPECT_EQ(lib_.startpage(instance_, &error), 0) << c.what;
        EXPECT_EQ(error, 1006) << c.what;
    }
    // The instance serves the next page once the profiles are usable again.
    EditBlock([](BYTE* block) {
        // The block still holds the last case's paths and the MTF switch. The defaults have to be
        // put back, because Expected uses the default profiles and no sharpening.
        ParameterBlockSetI32(block, kMtfFilterOffset, 0);
        ASSERT_TRUE(ParameterBlockSetText(block, kInputProfileOffset, DefaultInputProfile().c_str()));
        ASSERT_TRUE(ParameterBlockSetText(block, kOutputProfileOffset, DefaultOutputProfile().c_str()));
    });
    PageResult page = Convert(raster_);
    ASSERT_EQ(page.result, 1);
    EXPECT_EQ(page.output, Expected(0, nullptr, raster_));
}

TEST_F(ColourMatching, ProfileCheckAcceptsOnlyOpenableRgbProfiles) {
    ProfileFile cmyk(scratch_, "cmyk.icc", BareProfile("CMYK", "XYZ "));
    ProfileFile gray(scratch_, "gray.icc", BareProfile("GRAY", "XYZ "));
    ProfileFile tagless(scratch_, "tagless.icc", BareProfile("RGB ", "Lab "));
    // Windows-style separators, as the dialogs hand them in.
    std::string backslashed = DefaultOutputProfile();
    // The path differs from the default one only in its separators, so a refusal could come only
    // from how they are handled.
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    struct Case {
        std::string path;
        bool usable;
    };
    const Case cases[] = {
        {DefaultInputProfile(), true}, {backslashed, true},
        // The check looks at the colour space only; whether a world can be built is not its concern.
        {tagless.path(), true},
        {cmyk.path(), false},          {gray.path(), false},
        {scratch_.File("missing.icc"), false}, {"", false},
    };
    const size_t descriptors = OpenDescriptors();
    for (const Case& c : cases) {
        EXPECT_EQ(ColourMatchingProfileUsable(c.path.c_str()), c.usable) << c.path;
        EXPECT_EQ(OpenDescriptors(), descriptors) << c.path << ": the profile is closed again";
    }
    // Tested apart from the table, because c_str() of a string cannot be null.
    EXPECT_FALSE(ColourMatchingProfileUsable(nullptr));
}

TEST_F(ColourMatching, EveryAllocationOfThePreparationFailingGives1000AndLeaksNothing) {
    // Switches the MTF stage on so that its line block is among the allocations that fail and must
    // be released.
    EditBlock([](BYTE* block) { ParameterBlockSetI32(block, kMtfFilterOffset, 1); });
    const SIZE_T before = PlatformLiveAllocationCount();
    const size_t descriptors = OpenDescriptors();
    constexpr DWORD kWalkLimit = 256;
    DWORD n = 1;
    LONG result = 0;
    // Each round fails one allocation later than the round before, until a preparation gets
    // through without meeting the fault.
    for (; n <= kWalkLimit; ++n) {
        SHORT error = -1;
        PlatformFailAllocationAfter(n);
        result = lib_.initpage(instance_, kWidth, kLines, 0, &error);
        PlatformResetAllocationFaults();
        if (result == 1) break;
        EXPECT_EQ(error, 1000) << "allocation " << n;
        EXPECT_EQ(PlatformLiveAllocationCount(), before) << "allocation " << n;
        EXPECT_EQ(OpenDescriptors(), descriptors) << "allocation " << n;
    }
    ASSERT_EQ(result, 1) << "the preparation never succeeded";
    // The MTF block, the profile elements, the world and the thermal buffers all come before.
    EXPECT_GT(n, 4u);
    SHORT error = -1;
    // Uses the preparation that followed the failed rounds, so anything they left wrong in the
    // instance would show in the page.
    ASSERT_EQ(lib_.startpage(instance_, &error), 1);
    std::vector<BYTE> source = raster_;
    BYTE* out = nullptr;
    DWORD outLines = 0;
    ASSERT_EQ(lib_.convert(instance_, source.data(), kLines, &out, &outLines, &error), 1);
    ASSERT_NE(out, nullptr);
    // Copied out first, because the engine's buffer is gone after disposPtr.
    std::vector<BYTE> output(out, out + raster_.size());
    lib_.disposPtr(out);

    // The same page from a fresh preparation without any fault.
    ASSERT_EQ(lib_.initpage(instance_, kWidth, kLines, 0, &error), 1);
    PageResult page = Convert(raster_);
    ASSERT_EQ(page.result, 1);
    EXPECT_EQ(output, page.output);
}

TEST_F(ColourMatching, MtfAndColourMatchingTogetherMatchTheSharpenedLinesInPlace) {
    EditBlock([](BYTE* block) { ParameterBlockSetI32(block, kMtfFilterOffset, 1); });
    // The sharpened page from the MTF stage on its own, with the instance's own kernel.
    std::vector<BYTE> block = lib_.GetBlock(instance_);
    std::vector<BYTE> lineBlock(MtfLineBlockBytes(kWidth));
    std::vector<BYTE> sharpened(raster_.size());
    MTF_CONTEXT mtf{};
    // The line block belongs to the caller and must stay alive until MtfRun has finished.
    MtfSetup(&mtf, block.data(), kWidth, kLines, lineBlock.data());
    ASSERT_EQ(MtfRun(&mtf, raster_.data(), kLines, sharpened.data()), kLines);
    // Makes sure that the kernel changes this page; otherwise the test could not tell whether
    // sharpening ran before the matching.
    ASSERT_NE(sharpened, raster_);

    for (bool callerBuffer : {false, true}) {
        SHORT error = -1;
        ASSERT_EQ(lib_.initpage(instance_, kWidth, kLines, 0, &error), 1);
        ASSERT_EQ(lib_.startpage(instance_, &error), 1);
        std::vector<BYTE> source = raster_;
        // Two lines more than the page needs: 19 * 41 * 3 = 2337 bytes for an output of 2091.
        std::vector<BYTE> buffer((kLines + 2) * kWidth * 3);
        // A null pointer makes the engine allocate the output, which only then is released with
        // disposPtr; a buffer passed in stays with the caller.
        BYTE* out = callerBuffer ? buffer.data() : nullptr;
        DWORD outLines = 0;
        ASSERT_EQ(lib_.convert(instance_, source.data(), kLines, &out, &outLines, &error), 1);
        EXPECT_EQ(outLines, kLines);
        std::vector<BYTE> output(out, out + raster_.size());
        if (!callerBuffer) lib_.disposPtr(out);
        EXPECT_EQ(output, Expected(0, nullptr, sharpened)) << (callerBuffer ? "caller's buffer" : "engine's buffer");
        EXPECT_EQ(source, raster_) << "the MTF stage reads the source; matching works on its output";
        EXPECT_EQ(lib_.endpage(instance_, &error), 1);
    }
}

TEST_F(ColourMatching, WorldLivesUntilTheNextPreparationFreepageOrClose) {
    // Follows the world through the allocation count: the instance alone, then with a prepared
    // page, then after each step that has to release something.
    const SIZE_T before = PlatformLiveAllocationCount();
    SHORT error = -1;
    ASSERT_EQ(lib_.initpage(instance_, kWidth, kLines, 0, &error), 1);
    const SIZE_T prepared = PlatformLiveAllocationCount();
    EditBlock([](BYTE* block) { ParameterBlockSetI32(block, kColorMatchingOffset, 0); });
    ASSERT_EQ(lib_.initpage(instance_, kWidth, kLines, 0, &error), 1);
    // The world counts as one live block and the other page buffers are the same in both
    // preparations, so switching matching off lowers the count by exactly one.
    EXPECT_EQ(PlatformLiveAllocationCount(), prepared - 1) << "the world went with the new preparation";
    EditBlock([](BYTE* block) { ParameterBlockSetI32(block, kColorMatchingOffset, 1); });
    ASSERT_EQ(lib_.initpage(instance_, kWidth, kLines, 0, &error), 1);
    // Prepared twice in a row on purpose: a world left over from the first call would raise the
    // count above the earlier value.
    ASSERT_EQ(lib_.initpage(instance_, kWidth, kLines, 0, &error), 1);
    EXPECT_EQ(PlatformLiveAllocationCount(), prepared) << "one world per instance";
    ASSERT_EQ(lib_.freepage(instance_, &error), 1);
    EXPECT_EQ(PlatformLiveAllocationCount(), before);
    ASSERT_EQ(lib_.initpage(instance_, kWidth, kLines, 0, &error), 1);
    // Closed with a page still prepared, so close has to release the page's blocks as well as the
    // engines'.
    lib_.close(instance_);
    EXPECT_EQ(PlatformLiveAllocationCount(), baseline_ + 1) << "only the instance's own block is left";
    // TearDown closes again and disposes of the instance.
}

TEST_F(ColourMatching, PageWithoutWorldFallsBackToTheOutputCurveOrACopy) {
    // Prepared with the stage off, then switched on: there is no world to match with.
    for (LONG curveOn : {0, 1}) {
        // The curve tables are written in both rounds, so the round with the curve off also shows
        // that they are then ignored.
        EditBlock([&](BYTE* block) {
            ParameterBlockSetI32(block, kColorMatchingOffset, 0);
            WriteOutputCurve(block, 1);
            ParameterBlockSetI32(block, kOutputCurveOnOffset, curveOn);
        });
        SHORT error = -1;
        ASSERT_EQ(lib_.initpage(instance_, kWidth, kLines, 0, &error), 1);
        DWORD size = 0;
        // Must come after initpage, since a preparation with the stage switched on would build a
        // world.
        ASSERT_EQ(lib_.preference(instance_, 4, 3, nullptr, &size, &error), 1);
        ASSERT_EQ(lib_.startpage(instance_, &error), 1);
        std::vector<BYTE> source = raster_;
        BYTE* out = nullptr;
        DWORD outLines = 0;
        ASSERT_EQ(lib_.convert(instance_, source.data(), kLines, &out, &outLines, &error), 1);
        std::vector<BYTE> output(out, out + raster_.size());
        lib_.disposPtr(out);
        std::vector<BYTE> expected = raster_;
        if (curveOn == 1) {
            for (SIZE_T i = 0; i < expected.size(); ++i) {
                // Follows the tables of WriteOutputCurve by position in the pixel: 55, 100, 200 is
                // inverted to 200, 155, 55 and then becomes 100, 155, 110. With the curve off the
                // page is expected to pass unchanged to the thermal engine.
                BYTE v = static_cast<BYTE>(255 - expected[i]);
                if (i % 3 == 0) v = static_cast<BYTE>(v / 2);
                if (i % 3 == 2) v = static_cast<BYTE>(std::min(2 * v, 255));
                expected[i] = v;
            }
        }
        EXPECT_EQ(output, FirstEnginePage(DriverDir(), expected, kWidth, kLines)) << "curve " << curveOn;
        EXPECT_EQ(lib_.endpage(instance_, &error), 1);
    }
}

}  // namespace
}  // namespace filter_test
