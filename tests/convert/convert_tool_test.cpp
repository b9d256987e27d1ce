// qpx-convert run as a user runs it, on small jobs written by the test writer: the page files
// it leaves, their exact sizes and bytes against the filter engine called directly, and what it
// does with truncated jobs, refused blocks and bad command lines.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert/png_reader.h"
#include "convert/stream_builder.h"
#include "platform/kernel.h"
#include "tools/common/page_output.h"

namespace {

namespace fs = std::filesystem;

// The path is fixed when the tests are built, by joining QPX_BIN_DIR with the tool's name, so the
// working directory does not matter.
const char kConvert[] = QPX_BIN_DIR "/qpx-convert";

// ---- The filter engine, called the way the contract asks, without the tool's code ----------

using OpenProc = void* (*)(SHORT*);
using CloseProc = void (*)(void*);
using InitPageProc = LONG (*)(void*, DWORD, DWORD, LONG, SHORT*);
using PageProc = LONG (*)(void*, SHORT*);
using DoProc = LONG (*)(void*, BYTE*, DWORD, BYTE**, DWORD*, SHORT*);
using DisposProc = void (*)(void*);
using PreferenceProc = LONG (*)(void*, SHORT, SHORT, void*, DWORD*, SHORT*);
using PrinterParamProc = LONG (*)(void*, SHORT, const BYTE*, DWORD*, SHORT*);

// Only module has a starting value; the function pointers are indeterminate until LoadEngine fills
// them. Nothing here unloads the library, so each test calls FreeLibrary itself, and the pointers
// must not be used after that.
struct Engine {
    HMODULE module = nullptr;
    OpenProc open;
    CloseProc close;
    InitPageProc initPage;
    PageProc startPage, endPage, freePage;
    DoProc convert;
    DisposProc dispos;
    PreferenceProc preference;
    PrinterParamProc printerParam;
};

// Fails the calling test, saying why, when the engine is not in the driver directory yet.
void LoadEngine(Engine* e) {
    e->module = LoadLibraryA(QPX_DRIVER_DIR "\\P4410fe.dll");
    // A fatal assertion leaves only this function, and it needs a void return type, which is why
    // the engine comes back through a pointer. Callers wrap the call in ASSERT_NO_FATAL_FAILURE so
    // that they stop too.
    ASSERT_NE(e->module, nullptr) << "P4410fe is not in the driver directory " QPX_DRIVER_DIR;
    auto get = [e](const char* name) {
        FARPROC p = GetProcAddress(e->module, name);
        // The lambda returns a value, so it cannot use a fatal assertion. A missing export is
        // recorded under its name and the lookups go on, so one run lists all that are absent.
        EXPECT_NE(p, nullptr) << name;
        return p;
    };
    e->open = reinterpret_cast<OpenProc>(get("plugin_filter_open"));
    e->close = reinterpret_cast<CloseProc>(get("plugin_filter_close"));
    e->initPage = reinterpret_cast<InitPageProc>(get("plugin_filter_initpage"));
    e->startPage = reinterpret_cast<PageProc>(get("plugin_filter_startpage"));
    e->endPage = reinterpret_cast<PageProc>(get("plugin_filter_endpage"));
    e->freePage = reinterpret_cast<PageProc>(get("plugin_filter_freepage"));
    e->convert = reinterpret_cast<DoProc>(get("plugin_filter_do"));
    e->dispos = reinterpret_cast<DisposProc>(get("plugin_filter_disposPtr"));
    e->preference = reinterpret_cast<PreferenceProc>(get("plugin_filter_preference"));
    e->printerParam = reinterpret_cast<PrinterParamProc>(get("plugin_filter_setPrinterParam"));
}

// The engine's default block with the sharpening stage switched off.
std::vector<uint8_t> BlockWithoutSharpening(const Engine& e) {
    SHORT code = 0;
    void* f = e.open(&code);
    EXPECT_NE(f, nullptr) << "plugin_filter_open code " << code;
    std::vector<uint8_t> block(4336);
    DWORD size = 4336;
    // With 2 as second argument the engine writes its block into the buffer; ConvertDirectly
    // passes 1 to hand a block in. The size goes by address and starts as the buffer's capacity.
    EXPECT_TRUE(e.preference(f, 2, 0, block.data(), &size, &code)) << code;
    // The instance goes to close first and to dispos second, so f must not be used after these two
    // lines.
    e.close(f);
    e.dispos(f);
    block[536] = 0;  // mtf_filter
    return block;
}

// One page through a fresh instance; the bytes the printer would get.
std::vector<uint8_t> ConvertDirectly(const Engine& e, int variant, BYTE tone, const TestPage& page) {
    SHORT code = 0;
    void* f = e.open(&code);
    EXPECT_NE(f, nullptr) << code;
    // The engine counts variants from 0 where the tool's command line counts from 1: variant 1 is
    // sent as 0, variant 2 as 1.
    BYTE selector = static_cast<BYTE>(variant - 1);
    DWORD one = 1;
    EXPECT_TRUE(e.printerParam(f, 1, &selector, &one, &code));
    // The length was passed by address, so it is set again in case the first call changed it.
    one = 1;
    EXPECT_TRUE(e.printerParam(f, 2, &tone, &one, &code));
    // Only exactly 1 means that a block is applied, the same rule the stream reader follows for
    // its presence word.
    if (page.presence == 1) {
        // The call takes a pointer to writable bytes, so it gets a copy and the caller's page
        // stays as it was. The engine is told page.length, not the vector's size, so the block
        // must hold at least that many bytes.
        std::vector<uint8_t> block = page.block;
        DWORD size = page.length;
        EXPECT_TRUE(e.preference(f, 1, 0, block.data(), &size, &code)) << code;
    }
    EXPECT_TRUE(e.initPage(f, page.lineLength, page.lineCount, 0, &code)) << code;
    EXPECT_TRUE(e.startPage(f, &code)) << code;
    std::vector<uint8_t> raster = PageRaster(page);
    BYTE* out = nullptr;
    DWORD lines = 0;
    // All lines of the page go through in one call. The engine sets out to its own buffer and
    // reports lines, not bytes.
    EXPECT_TRUE(e.convert(f, raster.data(), page.lineCount, &out, &lines, &code)) << code;
    EXPECT_EQ(lines, page.lineCount);
    e.endPage(f, &code);
    e.freePage(f, &code);
    std::vector<uint8_t> result;
    // The buffer is read after endPage and freePage, and must be copied before dispos releases it.
    // Its byte count has to come from the layout. If the engine gave no buffer the result stays
    // empty, which the caller's comparison then shows as a mismatch.
    if (out) {
        PageOutputLayout layout = PageOutputLayoutFor(variant, page.lineLength, page.lineCount);
        result.assign(out, out + layout.bytes);
        e.dispos(out);
    }
    e.close(f);
    e.dispos(f);
    return result;
}

// ---- Running the tool ------------------------------------------------------------------------

struct ToolRun {
    // The exit code, or -1 when the tool did not exit normally, for example when a signal ended
    // it.
    int status;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so callers that must tell missing from
// empty check the size or the folder listing.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::string s = FileText(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Every test gets a fresh folder for its job, the tool's output and the captured text, so files of
// one test cannot satisfy the checks of another.
class ConvertTool : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/qpx-convert-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string WriteJob(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = dir + "/" + name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // whole job is on disk before the tool starts.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // The arguments are pasted unquoted into a shell command. The shell splits them at spaces,
    // which lets one string carry several options, but no path in them may contain spaces or shell
    // characters.
    ToolRun RunConvert(const std::string& arguments) {
        std::string out = dir + "/stdout.txt";
        std::string err = dir + "/stderr.txt";
        std::string command = std::string(kConvert) + " " + arguments + " >" + out + " 2>" + err;
        int raw = std::system(command.c_str());
        // The raw value is a wait status, not an exit code, so it must be unpacked first. Both
        // texts are read here, before the files are removed.
        ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, FileText(out), FileText(err)};
        fs::remove(out);
        fs::remove(err);
        return run;
    }

    // Names in the folder other than the job files themselves.
    std::vector<std::string> OutputNames() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            // The job file is left out because its name lacks ".page"; a job named with that text
            // would be counted as output. Subfolders are not searched.
            if (name.find(".page") != std::string::npos) names.push_back(name);
        }
        // Directory order is unspecified, so the names are sorted to compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir;
};

TEST_F(ConvertTool, ConvertsEveryPageAsTheEngineDoesForBothVariants) {
    Engine engine;
    ASSERT_NO_FATAL_FAILURE(LoadEngine(&engine));
    TestPage defaults;  // no block: the engine's own defaults, sharpening on
    defaults.lineLength = 16;
    defaults.lineCount = 8;
    defaults.copies = 2;
    defaults.raster = PatternRaster(16, 8, 1);
    // The copy keeps the same raster, so for the engine the two pages differ only in the block.
    TestPage unsharpened = defaults;
    unsharpened.presence = 1;
    unsharpened.block = BlockWithoutSharpening(engine);
    unsharpened.copies = 570;
    std::vector<TestPage> pages = {defaults, unsharpened};
    std::string job = WriteJob("holiday.qpx", BuildStream(pages));

    // Both variants write the same names into the same folder, so the second run must replace the
    // files of the first; the differing sizes below would expose leftovers.
    for (int variant : {1, 2}) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        // Output beside the job, engine from the build's driver directory: the defaults.
        ToolRun run = RunConvert("--variant " + std::to_string(variant) + " " + job);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> expectedNames = {"holiday.page1.png", "holiday.page1.prn",
                                                        "holiday.page2.png", "holiday.page2.prn"};
        EXPECT_EQ(OutputNames(), expectedNames);

        PageOutputLayout layout = PageOutputLayoutFor(variant, 16, 8);
        // For 16 x 8 dots, variant 1 gives 3 bytes a dot, 384 in all. Variant 2 gives three planes
        // of 8 lines; 16 dots of 9 bits are 144 bits or 18 bytes a line, so 432.
        const size_t expectedBytes = variant == 1 ? 16 * 8 * 3 : 3 * 8 * 18;
        ASSERT_EQ(layout.bytes, expectedBytes);
        std::vector<std::vector<uint8_t>> data;
        for (size_t i = 0; i < pages.size(); ++i) {
            std::string base = dir + "/holiday.page" + std::to_string(i + 1);
            data.push_back(FileBytes(base + ".prn"));
            ASSERT_EQ(data[i].size(), expectedBytes);
            // The tool ran without --tone-percent, so the 100 here must match its default. Each
            // page gets its own engine instance, so no block carries over between expected
            // results.
            EXPECT_EQ(data[i], ConvertDirectly(engine, variant, 100, pages[i]));

            // The preview shows the printer's data: the bytes themselves, or the unpacked planes.
            TestPicture picture;
            ASSERT_TRUE(ReadRgbPng(base + ".png", &picture));
            ASSERT_EQ(picture.width, 16u);
            ASSERT_EQ(picture.height, 8u);
            if (variant == 1) {
                EXPECT_EQ(picture.rgb, data[i]);
            } else {
                for (DWORD y = 0; y < 8; ++y) {
                    for (DWORD x = 0; x < 16; ++x) {
                        for (int plane = 0; plane < 3; ++plane) {
                            const uint8_t* line = data[i].data() + (plane * 8 + y) * 18;
                            EXPECT_EQ(picture.rgb[(y * 16 + x) * 3 + (2 - plane)],
                                      NineBitToLight(NineBitValue(line, x)));
                        }
                    }
                }
            }
            std::string summary = "page " + std::to_string(i + 1) + ": 16 x 8 dots";
            EXPECT_NE(run.out.find(summary), std::string::npos) << run.out;
        }
        // The block of page 2 was applied: without sharpening the page comes out differently.
        EXPECT_NE(data[0], data[1]);
        EXPECT_NE(run.out.find("2 copies, variant " + std::to_string(variant) + ", " +
                               std::to_string(expectedBytes) + " bytes -> " + dir +
                               "/holiday.page1.prn"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("570 copies"), std::string::npos) << run.out;
    }
    // This must follow the last ConvertDirectly call, which runs code inside the module.
    FreeLibrary(engine.module);
}

TEST_F(ConvertTool, WritesIntoTheOutputFolderWithoutPreviewsWhenAsked) {
    Engine engine;
    ASSERT_NO_FATAL_FAILURE(LoadEngine(&engine));
    // The engine is loaded only to fail early with a clear reason when it is absent; the tool
    // loads it in its own process.
    FreeLibrary(engine.module);
    TestPage page;
    page.lineLength = 5;
    page.lineCount = 3;
    std::string job = WriteJob("plain", BuildStream({page}));
    fs::create_directory(dir + "/out");
    ToolRun run = RunConvert("--no-preview --tone-percent 50 --output-dir " + dir + "/out --driver-dir " +
                         QPX_DRIVER_DIR " " + job);
    ASSERT_EQ(run.status, 0) << run.err;
    // This looks beside the job, not in the out folder, and shows that --output-dir moved the
    // files rather than copying them.
    EXPECT_TRUE(OutputNames().empty());
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir + "/out")) {
        written.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(written, std::vector<std::string>{"plain.page1.prn"});
    EXPECT_EQ(fs::file_size(dir + "/out/plain.page1.prn"), 5u * 3 * 3);
}

// Page 2 ends early: page 1 stays as written, nothing of page 2 remains (not even the files of
// an earlier run), and the message names the page and the byte.
TEST_F(ConvertTool, KeepsThePagesBeforeATruncatedPage) {
    Engine engine;
    ASSERT_NO_FATAL_FAILURE(LoadEngine(&engine));
    FreeLibrary(engine.module);
    TestPage page;
    page.lineLength = 8;
    page.lineCount = 4;
    std::vector<uint8_t> stream = BuildStream({page, page});
    // Without a block a page takes 8 + 16 + 8 * 4 * 3 = 120 bytes, so the stream has 240 and the
    // cut at 230 falls inside the raster of page 2.
    size_t cut = stream.size() - 10;
    stream.resize(cut);
    std::string job = WriteJob("cut.qpx", stream);
    std::ofstream(dir + "/cut.page2.prn") << "an earlier run";
    std::ofstream(dir + "/cut.page2.png") << "an earlier run";

    ToolRun run = RunConvert(job);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("page 2: the stream ends at byte " + std::to_string(cut)), std::string::npos)
        << run.err;
    const std::vector<std::string> expectedNames = {"cut.page1.png", "cut.page1.prn"};
    EXPECT_EQ(OutputNames(), expectedNames);
    EXPECT_EQ(fs::file_size(dir + "/cut.page1.prn"), 8u * 4 * 3);
}

TEST_F(ConvertTool, ReportsARefusedBlockByItsCode) {
    Engine engine;
    ASSERT_NO_FATAL_FAILURE(LoadEngine(&engine));
    FreeLibrary(engine.module);
    TestPage good;
    TestPage forged;
    forged.presence = 1;
    forged.block = SignedBlock();
    // The signature is stored low byte first in bytes 4 to 7, so byte 7 is its highest byte.
    forged.block[7] = 0x21;  // signature 0x21000508
    std::string job = WriteJob("forged.qpx", BuildStream({good, forged}));
    ToolRun run = RunConvert(job);
    EXPECT_EQ(run.status, 1);
    // The text stops at the opening bracket, so the test fixes the code but not the explanation
    // after it.
    EXPECT_NE(run.err.find("page 2: plugin_filter_preference failed with code 1106 ("),
              std::string::npos)
        << run.err;
    const std::vector<std::string> expectedNames = {"forged.page1.png", "forged.page1.prn"};
    EXPECT_EQ(OutputNames(), expectedNames);
}

TEST_F(ConvertTool, SaysWhenTheFilterEngineCannotBeLoaded) {
    std::string job = WriteJob("job.qpx", BuildStream({TestPage{}}));
    // The nowhere folder is never created, so this test needs no engine check of its own.
    ToolRun run = RunConvert("--driver-dir " + dir + "/nowhere " + job);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot load the filter engine " + dir + "/nowhere/P4410fe.dll"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(OutputNames().empty());
}

TEST_F(ConvertTool, RefusesBadCommandLines) {
    // The job exists but is empty. Bad command lines must give status 2, apart from the 1 of a job
    // that fails and the 0 of an empty job that is accepted.
    std::string job = WriteJob("job.qpx", {});
    struct Case {
        std::string arguments;
        const char* says;
    };
    const Case cases[] = {
        {"", "no job file given"},
        {"--variant 3 " + job, "--variant takes 1 or 2"},
        {"--variant=0 " + job, "--variant takes 1 or 2"},
        {"--tone-percent 256 " + job, "--tone-percent takes 0 .. 255"},
        {"--tone-percent ten " + job, "--tone-percent takes 0 .. 255"},
        {"--output-dir", "--output-dir needs a value"},
        {"--colour " + job, "unknown option --colour"},
        {job + " " + job, "only one job file"},
    };
    for (const Case& c : cases) {
        ToolRun run = RunConvert(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << "\n" << run.err;
        EXPECT_NE(run.err.find("usage: qpx-convert"), std::string::npos) << c.arguments;
    }
    ToolRun help = RunConvert("--help");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 matches only at the start. Requested help goes to standard output,
    // while the usage text after an error goes to standard error.
    EXPECT_EQ(help.out.rfind("usage: qpx-convert", 0), 0u) << help.out;
}

TEST_F(ConvertTool, AcceptsAnEmptyJob) {
    Engine engine;
    ASSERT_NO_FATAL_FAILURE(LoadEngine(&engine));
    FreeLibrary(engine.module);
    // A file of zero bytes is a valid job with no pages, not a truncated one, so the tool succeeds
    // and says so.
    std::string job = WriteJob("empty.qpx", {});
    ToolRun run = RunConvert(job);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("no pages"), std::string::npos) << run.out;
    EXPECT_TRUE(OutputNames().empty());
}

}  // namespace
