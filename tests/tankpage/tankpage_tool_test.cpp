// qpx-tankpage as the demo runs it: a bitmap in, the first engine's compensated bitmap out.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Stores v with its low byte first, whatever the host's byte order: 54 becomes 54, 0, 0, 0.
void Put32(Bytes& b, size_t at, unsigned v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A 24-bit bottom-up bitmap with a dense block on white, which the heat model must change.
Bytes DenseBlockBitmap(int width, int height) {
    // Rounds the row up to a multiple of 4 bytes: a width of 5 needs 15 and takes 16, while 64
    // needs 192 and takes exactly that.
    int row = (width * 3 + 3) / 4 * 4;
    // The fill of 255 makes the pixels white, but it also fills the header, so every header byte
    // has to be overwritten below. A 64 x 40 bitmap takes 54 + 192 * 40 = 7734 bytes.
    Bytes b(54 + static_cast<size_t>(row) * height, 255);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<unsigned>(b.size()));
    Put32(b, 6, 0);
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, width);
    Put32(b, 22, height);
    b[26] = 1;
    b[27] = 0;
    b[28] = 24;
    b[29] = 0;
    for (size_t i = 30; i < 54; ++i) b[i] = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The block covers the middle half of each row: columns 16 to 47 at a width of 64.
            if (x >= width / 4 && x < 3 * width / 4) {
                for (int c = 0; c < 3; ++c) b[54 + static_cast<size_t>(y) * row + x * 3 + c] = 96;
            }
        }
    }
    return b;
}

// A file that cannot be opened gives an empty result, which the caller's size check then catches.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Returns the exit code, or -1 when the command did not end by a normal exit, so a crash can never
// pass as 0.
int RunTool(const std::string& arguments) {
    int status = std::system((std::string(QPX_BIN_DIR "/qpx-tankpage ") + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TankPageTool : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qpx-tankpage-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array, and
        // dir_ is taken from it only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
    std::string dir_;
};

TEST_F(TankPageTool, CompensatesABitmapIntoABitmapOfTheSameShape) {
    Bytes input = DenseBlockBitmap(64, 40);
    {
        // The inner scope closes the stream, so the whole bitmap is written out before the tool
        // opens it.
        std::ofstream out(dir_ + "/in.bmp", std::ios::binary);
        out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    ASSERT_EQ(RunTool(dir_ + "/in.bmp " + dir_ + "/out.bmp"), 0);
    Bytes output = ReadAll(dir_ + "/out.bmp");
    ASSERT_EQ(output.size(), input.size());
    EXPECT_EQ(output[0], 'B');
    // Only the low byte of each size field is compared, which is enough because 64 and 40 fit in
    // one byte.
    EXPECT_EQ(output[18], 64);
    EXPECT_EQ(output[22], 40);
    // A dense block printed onto a barely warm head is corrected: its bytes change.
    size_t changed = 0;
    // Counting starts at byte 54, so a difference in the header alone cannot satisfy the test.
    for (size_t i = 54; i < input.size(); ++i) changed += input[i] != output[i];
    EXPECT_GT(changed, 0u);
}

TEST_F(TankPageTool, RefusesMissingInputsAndBadCommandLines) {
    EXPECT_NE(RunTool(dir_ + "/none.bmp " + dir_ + "/out.bmp"), 0);
    EXPECT_NE(RunTool(""), 0);
    EXPECT_NE(RunTool("--driver-dir " + dir_ + " a.bmp b.bmp"), 0);  // no engine there
    EXPECT_EQ(RunTool("--help"), 0);
}

}  // namespace
