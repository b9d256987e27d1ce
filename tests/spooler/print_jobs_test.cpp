// Documents and WritePrinter: jobs in memory and in files, the call log and both fault modes.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <numeric>

#include "spooler_fixture.h"

namespace {

// Drives one printer handle through StartDoc, writes and EndDocPrinter, then reads the outcome
// back through the SpoolerTest calls: job bytes, page count, ended state and the log of write
// calls. SetUp leaves a printer named P and an open handle in printer_, which StartDoc and
// WriteAll use implicitly. Job and Log ask the spooler by index rather than by handle, so they
// work during a document and after it. The fault switches take no handle and stay set until
// changed, so a test that goes on writing has to turn them off itself.
class SpoolerJobsTest : public SpoolerTest {
protected:
    void SetUp() override {
        SpoolerTest::SetUp();
        SPOOLER_PRINTER_SETUP setup = Setup(u"P");
        // A fatal failure here skips the Open, but TearDown still runs, with printer_ null.
        ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
        printer_ = Open(u"P", PRINTER_ACCESS_USE);
    }
    void TearDown() override {
        // Closes whichever handle printer_ holds now, because a test may have closed the first one
        // and opened another.
        ClosePrinter(printer_);
        SpoolerTest::TearDown();
    }

    // Returns the job id, or 0 on failure. A null outputFile keeps the job's bytes in memory,
    // otherwise they go to the named file. The casts are needed because DOC_INFO_1W has non-const
    // string pointers.
    DWORD StartDoc(const char16_t* outputFile = nullptr, const char16_t* datatype = nullptr) {
        DOC_INFO_1W info{const_cast<LPWSTR>(u"doc"), const_cast<LPWSTR>(outputFile),
                         const_cast<LPWSTR>(datatype)};
        return StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    }

    // Writes all of `bytes` the way a careful writer does: repeating with the rest after a
    // partial write. Returns false at the first failed call.
    bool WriteAll(const std::vector<BYTE>& bytes) {
        // With a limit of 300 and 1000 bytes, done goes 300, 600, 900, 1000. An empty vector
        // returns true without calling WritePrinter at all.
        size_t done = 0;
        while (done < bytes.size()) {
            DWORD written = 0;
            if (!WritePrinter(printer_, const_cast<BYTE*>(bytes.data()) + done,
                              static_cast<DWORD>(bytes.size() - done), &written))
                return false;
            // A write can succeed and take nothing, as with a limit of 0; without this check the
            // loop would never end.
            if (written == 0) return false;
            done += written;
        }
        return true;
    }

    // Byte i is seed + 13 * i modulo 256, so seed 1 gives 1, 14, 27. As 13 is odd, the values
    // repeat only after 256 bytes, and a lost or swapped byte shows up in a comparison.
    static std::vector<BYTE> Pattern(size_t n, BYTE seed) {
        std::vector<BYTE> bytes(n);
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(seed + i * 13);
        return bytes;
    }

    std::vector<BYTE> Job(DWORD index) {
        DWORD size = 0;
        const BYTE* data = SpoolerTestJobData(u"P", index, &size);
        // Copies the bytes, so the result stays valid when the spooler's own data changes. A null
        // pointer becomes an empty vector, which makes a file job look the same as an empty memory
        // job.
        return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
    }

    std::vector<SPOOLER_WRITE_CALL> Log() {
        std::vector<SPOOLER_WRITE_CALL> calls(SpoolerTestWriteCallCount());
        // A failed lookup is reported but leaves a zeroed entry, so the indexes still match the
        // call order.
        for (DWORD i = 0; i < calls.size(); ++i) EXPECT_TRUE(SpoolerTestWriteCall(i, &calls[i]));
        return calls;
    }

    HANDLE printer_ = nullptr;
};

TEST_F(SpoolerJobsTest, MemoryJobKeepsEveryByteInOrder) {
    DWORD id = StartDoc();
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(StartPagePrinter(printer_));
    // 70000 does not fit in 16 bits, so a length cut to a WORD would show up here.
    std::vector<BYTE> first = Pattern(1000, 1), second = Pattern(70000, 2);
    ASSERT_TRUE(WriteAll(first));
    ASSERT_TRUE(WriteAll(second));
    ASSERT_TRUE(EndPagePrinter(printer_));
    ASSERT_TRUE(EndDocPrinter(printer_));

    std::vector<BYTE> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(Job(0), expected);
    DWORD pages = 0;
    BOOL ended = FALSE;
    ASSERT_TRUE(SpoolerTestJobState(u"P", 0, &pages, &ended));
    EXPECT_EQ(pages, 1u);
    EXPECT_TRUE(ended);

    auto log = Log();
    // With no limit set, each WriteAll needs a single WritePrinter call.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].requested, 1000u);
    EXPECT_EQ(log[1].written, 70000u);

    // A second document is a second job with its own id.
    DWORD next = StartDoc();
    EXPECT_GT(next, id);
    ASSERT_TRUE(WriteAll(Pattern(5, 9)));
    EXPECT_EQ(SpoolerTestJobCount(u"P"), 2u);
    // The bytes can be read while the document is still open, and no page had to be started for
    // them.
    EXPECT_EQ(Job(1), Pattern(5, 9));
    ASSERT_TRUE(SpoolerTestJobState(u"P", 1, &pages, &ended));
    EXPECT_FALSE(ended);
}

TEST_F(SpoolerJobsTest, FileJobWritesTheOutputFile) {
    // The process id keeps test runs that share the temp folder from using the same file.
    std::string path = ::testing::TempDir() + "spooler_job_" + std::to_string(getpid()) + ".prn";
    std::u16string widePath = WideAscii(path);
    ASSERT_NE(StartDoc(widePath.c_str()), 0u);
    std::vector<BYTE> bytes = Pattern(100000, 3);
    ASSERT_TRUE(WriteAll(bytes));
    ASSERT_TRUE(EndDocPrinter(printer_));

    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument stop this from being parsed as a function
    // declaration.
    std::vector<BYTE> onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, bytes);
    // Starts at 1 so that the 0 below proves the call stored a size even though it returned null.
    DWORD size = 1;
    EXPECT_EQ(SpoolerTestJobData(u"P", 0, &size), nullptr);
    EXPECT_EQ(size, 0u);
    std::remove(path.c_str());

    // The folder does not exist, so the failure has to come from StartDoc itself and not from the
    // first write.
    std::u16string badPath = u"/nonexistent-folder/x/job.prn";
    EXPECT_EQ(StartDoc(badPath.c_str()), 0u);
}

TEST_F(SpoolerJobsTest, CallsOutsideADocumentFail) {
    // Preset to 7 so that the 0 below proves a failed write clears the count.
    DWORD written = 7;
    BYTE byte = 0;
    EXPECT_FALSE(WritePrinter(printer_, &byte, 1, &written));
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(StartPagePrinter(printer_));
    EXPECT_FALSE(EndDocPrinter(printer_));
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
    // A write refused for want of a document is not logged, unlike one failed by the fault switch.
    EXPECT_EQ(SpoolerTestWriteCallCount(), 0u);

    ASSERT_NE(StartDoc(), 0u);
    EXPECT_EQ(StartDoc(), 0u);  // one document per handle at a time
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_STATE);
    // The document is open by now, so only the null count pointer can be at fault.
    EXPECT_FALSE(WritePrinter(printer_, &byte, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(WritePrinter(nullptr, &byte, 1, &written));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Zero bytes is a successful call that writes nothing.
    EXPECT_TRUE(WritePrinter(printer_, nullptr, 0, &written));
    EXPECT_EQ(written, 0u);

    // Closing the printer ends its document and keeps what was written.
    ASSERT_TRUE(WriteAll(Pattern(3, 1)));
    ASSERT_TRUE(ClosePrinter(printer_));
    // TearDown closes printer_, so it must hold a live handle again.
    printer_ = Open(u"P", PRINTER_ACCESS_USE);
    BOOL ended = FALSE;
    ASSERT_TRUE(SpoolerTestJobState(u"P", 0, nullptr, &ended));
    EXPECT_TRUE(ended);
    EXPECT_EQ(Job(0), Pattern(3, 1));
}

TEST_F(SpoolerJobsTest, DatatypesFollowTheRawOnlyAttribute) {
    ASSERT_NE(StartDoc(nullptr, u"NT EMF 1.006"), 0u);
    ASSERT_TRUE(EndDocPrinter(printer_));
    EXPECT_EQ(StartDoc(nullptr, u"TEXT"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATATYPE);
    // The handle stays open; the new attribute already applies to the next StartDoc through it.
    ASSERT_TRUE(SpoolerTestSetAttributes(u"P", PRINTER_ATTRIBUTE_RAW_ONLY));
    EXPECT_EQ(StartDoc(nullptr, u"NT EMF 1.006"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATATYPE);
    EXPECT_NE(StartDoc(nullptr, u"RAW"), 0u);
}

TEST_F(SpoolerJobsTest, FailureSwitchFailsTheChosenCallsAndWritesNothingForThem) {
    struct Case {
        // n is the first call to fail, counted from 1, and count is how many fail; 0 means all
        // from n on. So {3, 2} fails calls 3 and 4, and {4, 0} fails 4, 5 and 6.
        DWORD n, count;
        std::vector<bool> outcome;  // of six calls
    };
    const Case cases[] = {
        {2, 1, {true, false, true, true, true, true}},
        {3, 2, {true, true, false, false, true, true}},
        {4, 0, {true, true, true, false, false, false}},
        {1, 0, {false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << "/" << c.count);
        ASSERT_NE(StartDoc(), 0u);
        // The log runs on across documents, so it is emptied to make entry i belong to call i of
        // this case.
        SpoolerTestClearWriteLog();
        // Setting the switch restarts its count: the six writes of the previous case do not use up
        // the n of this one.
        SpoolerTestFailWritePrinter(c.n, c.count);
        std::vector<BYTE> expected;
        for (size_t i = 0; i < c.outcome.size(); ++i) {
            std::vector<BYTE> chunk = Pattern(10, static_cast<BYTE>(i));
            DWORD written = 99;
            BOOL ok = WritePrinter(printer_, chunk.data(), 10, &written);
            EXPECT_EQ(ok != FALSE, c.outcome[i]) << i;
            EXPECT_EQ(written, c.outcome[i] ? 10u : 0u);
            if (!ok) {
                EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
            }
            if (ok) expected.insert(expected.end(), chunk.begin(), chunk.end());
        }
        ASSERT_TRUE(EndDocPrinter(printer_));
        // Jobs of earlier cases remain, so the newest one is at count - 1. It must hold just the
        // chunks whose calls succeeded.
        EXPECT_EQ(Job(SpoolerTestJobCount(u"P") - 1), expected);
        auto log = Log();
        ASSERT_EQ(log.size(), c.outcome.size());
        for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].succeeded != FALSE, c.outcome[i]);
    }
    // An n of 0 turns the switch off, which the full write below confirms.
    SpoolerTestFailWritePrinter(0, 0);
    ASSERT_NE(StartDoc(), 0u);
    EXPECT_TRUE(WriteAll(Pattern(10, 0)));
}

TEST_F(SpoolerJobsTest, LimitSwitchTakesOnlyPartOfEachWrite) {
    std::string path = ::testing::TempDir() + "spooler_partial_" + std::to_string(getpid()) + ".prn";
    std::u16string widePath = WideAscii(path);
    std::vector<BYTE> bytes = Pattern(1000, 5);
    SpoolerTestLimitWritePrinter(300);
    // The first pass makes memory job 0 and the second a file job, so both kinds are held to the
    // same limit.
    for (const char16_t* output : {static_cast<const char16_t*>(nullptr), widePath.c_str()}) {
        SpoolerTestClearWriteLog();
        ASSERT_NE(StartDoc(output), 0u);
        ASSERT_TRUE(WriteAll(bytes));
        ASSERT_TRUE(EndDocPrinter(printer_));
        auto log = Log();
        ASSERT_EQ(log.size(), 4u);  // 300, 300, 300, 100
        EXPECT_EQ(log[0].requested, 1000u);
        EXPECT_EQ(log[0].written, 300u);
        // WriteAll asks again for the remainder: 1000 - 300 = 700.
        EXPECT_EQ(log[1].requested, 700u);
        EXPECT_EQ(log[3].requested, 100u);
        EXPECT_EQ(log[3].written, 100u);
    }
    EXPECT_EQ(Job(0), bytes);
    std::ifstream in(path, std::ios::binary);
    std::vector<BYTE> onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, bytes);
    std::remove(path.c_str());

    // A limit of 0 reports success with nothing written.
    SpoolerTestLimitWritePrinter(0);
    ASSERT_NE(StartDoc(), 0u);
    DWORD written = 5;
    EXPECT_TRUE(WritePrinter(printer_, bytes.data(), 10, &written));
    EXPECT_EQ(written, 0u);
    // The loop above made jobs 0 and 1, so this document is job 2.
    EXPECT_TRUE(Job(2).empty());
    // Lifting the limit takes effect within the document that is already open.
    SpoolerTestLimitWritePrinter(SPOOLER_WRITE_UNLIMITED);
    EXPECT_TRUE(WritePrinter(printer_, bytes.data(), 10, &written));
    EXPECT_EQ(written, 10u);
}

}  // namespace
