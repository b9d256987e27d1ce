// The parameter block: every default byte, the check, the stage switches and the text fields.
#include "filter/pipeline/parameter_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Little-endian writers of the test's own, so the expected block does not reuse the helpers
// under test.
void Put16(std::vector<BYTE>& b, size_t at, int v)
{
    // The low byte goes first: 255 is stored as FF 00.
    b[at] = static_cast<BYTE>(v & 0xFF);
    b[at + 1] = static_cast<BYTE>((v >> 8) & 0xFF);
}
void Put32(std::vector<BYTE>& b, size_t at, long long v)
{
    // Negative values work because the shift carries the sign along: -50 becomes CE FF FF FF.
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<BYTE>((v >> (8 * i)) & 0xFF);
    }
}
void PutText(std::vector<BYTE>& b, size_t at, const std::string& text)
{
    // No terminator is copied; the text ends properly only because the target is already filled
    // with zeros.
    std::memcpy(b.data() + at, text.data(), text.size());
}

// One record holds five curves, with each property stored for all five in turn: words at 0, 10 and
// 20, then 80 bytes of points per curve from 30, then 256-byte tables from 430. The tables end at
// 430 + 5 * 256 = 1710, where a last word closes the record at 1712 bytes.
void PutDefaultCurve(std::vector<BYTE>& b, size_t record)
{
    for (int k = 0; k < 5; ++k) {
        Put16(b, record + 0 + 2 * k, 1);      // type points
        Put16(b, record + 10 + 2 * k, 100);   // gamma 1.00
        Put16(b, record + 20 + 2 * k, 2);     // two points
        // (output 0, input 0) and (output 255, input 255)
        Put16(b, record + 30 + 80 * k + 4, 255);
        Put16(b, record + 30 + 80 * k + 6, 255);
        for (int i = 0; i < 256; ++i) {
            // Each table maps a value to itself, in line with the straight curve from (0, 0) to
            // (255, 255).
            b[record + 430 + 256 * k + i] = static_cast<BYTE>(i);
        }
    }
    Put16(b, record + 1710, 1);
}

std::vector<BYTE> ExpectedDefaultBlock(const std::string& directory)
{
    // Everything not written below is expected to be zero, including the stage switches other than
    // the one at 536.
    std::vector<BYTE> b(4336, 0);
    Put32(b, 0, 4336);
    Put32(b, 4, 0x20000508);
    PutText(b, 14, directory + "\\R17O50.ICC");
    PutText(b, 274, directory + "\\P4410A1.ICC");
    Put32(b, 536, 1);
    // Coefficients are four bytes each from 540, so entry 12 lies at 588 and the scale, entry 25,
    // at 640.
    Put32(b, 540 + 4 * 12, 300);
    for (int e : {7, 11, 13, 17}) {
        Put32(b, 540 + 4 * e, -50);
    }
    Put32(b, 540 + 4 * 25, 100);
    PutDefaultCurve(b, 908);
    // The second record starts at 2624 and is 1712 bytes long, so it ends exactly at the block
    // size of 4336.
    PutDefaultCurve(b, 2624);
    return b;
}

std::vector<BYTE> ResetBlock(const char* directory)
{
    std::vector<BYTE> block(kParameterBlockSize, 0xAA);  // every byte must be written
    ParameterBlockReset(block.data(), directory);
    return block;
}

TEST(ParameterBlock, ResetWritesEveryDefaultByte)
{
    const std::string directory = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3";
    const std::vector<BYTE> block = ResetBlock(directory.c_str());
    const std::vector<BYTE> expected = ExpectedDefaultBlock(directory);
    // Comparing byte by byte lets a failure name the offset, which leads straight to the field
    // concerned.
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(block[i], expected[i]) << "offset " << i;
    }
    // The header is spelled out as raw bytes too, so a mistake in Put32 could not hide one in the
    // block: 4336 is 0x10F0 and is stored as F0 10 00 00.
    const BYTE head[] = {0xF0, 0x10, 0x00, 0x00, 0x08, 0x05, 0x00, 0x20};
    EXPECT_EQ(0, std::memcmp(block.data(), head, sizeof head));
    const BYTE on[] = {0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(block.data() + 536, on, sizeof on));
    EXPECT_TRUE(ParameterBlockCheck(block.data()));
    EXPECT_TRUE(ParameterBlockMtfFilterOn(block.data()));
    EXPECT_FALSE(ParameterBlockColorMatchingOn(block.data()));
    EXPECT_FALSE(ParameterBlockInputCurveOn(block.data()));
    EXPECT_FALSE(ParameterBlockOutputCurveOn(block.data()));
}

TEST(ParameterBlock, ProfilePathsThatDoNotFitStayEmpty)
{
    // 260 bytes hold 259 characters: "<dir>\R17O50.ICC" is dir + 11 characters.
    const std::string fits(259 - 11, 'd');
    const std::vector<BYTE> atLimit = ResetBlock(fits.c_str());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(atLimit.data() + 14)), fits + "\\R17O50.ICC");

    // One more character makes the path 260 long, which leaves no room for the terminator; the
    // field must then stay empty and not hold a shortened path.
    const std::string tooLong(259 - 11 + 1, 'd');
    const std::vector<BYTE> block = ResetBlock(tooLong.c_str());
    EXPECT_EQ(block[14], 0);
    // The output profile's name is one character longer, so it already fails at `fits`.
    EXPECT_EQ(atLimit[274], 0);
    std::vector<BYTE> expected = ExpectedDefaultBlock("");
    // The two path fields are 260 bytes each and lie side by side from 14 to 533, so one fill of
    // 520 clears both.
    std::memset(expected.data() + 14, 0, 520);
    std::vector<BYTE> actual = block;
    EXPECT_EQ(actual, expected);

    // A null directory is treated like an empty one, which leaves the backslash at the start of
    // the path.
    const std::vector<BYTE> noDirectory = ResetBlock(nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(noDirectory.data() + 14)), "\\R17O50.ICC");
}

TEST(ParameterBlock, CheckLooksAtSizeAndSignatureOnly)
{
    std::vector<BYTE> block = ResetBlock("x");
    std::memset(block.data() + 8, 0x5A, block.size() - 8);  // garbage after the header is fine
    EXPECT_TRUE(ParameterBlockCheck(block.data()));
    struct Case { size_t offset; BYTE value; };
    // Each case changes only the lowest bit of one byte, in the size at 0 to 3 or in the signature
    // at 4 to 7, so a check that skips one of these bytes is caught.
    for (Case c : {Case{0, 0xF1}, Case{1, 0x11}, Case{3, 0x01}, Case{4, 0x09}, Case{7, 0x21}}) {
        std::vector<BYTE> bad = block;
        bad[c.offset] = c.value;
        EXPECT_FALSE(ParameterBlockCheck(bad.data())) << "offset " << c.offset;
    }
}

TEST(ParameterBlock, StageSwitchesByKind)
{
    struct Case { WORD kind; size_t offset; };
    for (Case c : {Case{1, 904}, Case{2, 2620}, Case{3, 8}, Case{4, 536}}) {
        std::vector<BYTE> block = ResetBlock("x");
        const std::vector<BYTE> before = block;
        ASSERT_TRUE(ParameterBlockSetStage(block.data(), c.kind, true));
        EXPECT_TRUE(ParameterBlockStageOn(block.data(), c.kind));
        EXPECT_EQ(block[c.offset], 1);
        ASSERT_TRUE(ParameterBlockSetStage(block.data(), c.kind, false));
        EXPECT_FALSE(ParameterBlockStageOn(block.data(), c.kind));
        // The expectation is the original block with just this switch cleared. Kind 4 is on after
        // a reset, so comparing with `before` unchanged would fail for it.
        std::vector<BYTE> cleared = before;
        std::memset(cleared.data() + c.offset, 0, 4);
        EXPECT_EQ(block, cleared) << "kind " << c.kind << " touched another byte";

        // Only exactly 1 counts as on.
        for (long long value : {2LL, -1LL, 0x101LL, 0x10000001LL}) {
            Put32(block, c.offset, value);
            EXPECT_FALSE(ParameterBlockStageOn(block.data(), c.kind)) << value;
        }
    }
    std::vector<BYTE> block = ResetBlock("x");
    const std::vector<BYTE> before = block;
    // These kinds lie just below, just above and far beyond the valid 1 to 4; they must be refused
    // without changing a byte.
    for (WORD kind : {0, 5, 0xFFFF}) {
        EXPECT_FALSE(ParameterBlockSetStage(block.data(), kind, true));
        EXPECT_FALSE(ParameterBlockStageOn(block.data(), kind));
    }
    EXPECT_EQ(block, before);
}

TEST(ParameterBlock, TextFieldsStayTerminatedAndInsideTheirField)
{
    std::vector<BYTE> block = ResetBlock("x");
    // A block from outside may fill a field without a terminator.
    std::memset(block.data() + kMtfFileOffset, 'm', kBlockTextSize);
    char text[400];
    // The buffer has room for all 260 characters and a terminator, so the read must stop at the
    // end of the field and add the terminator itself.
    EXPECT_EQ(ParameterBlockGetText(block.data(), kMtfFileOffset, text, sizeof text), kBlockTextSize);
    EXPECT_EQ(std::string(text), std::string(kBlockTextSize, 'm'));
    // The count excludes the terminator: a buffer of 5 takes 4 characters and the closing zero.
    EXPECT_EQ(ParameterBlockGetText(block.data(), kMtfFileOffset, text, 5), 4u);
    EXPECT_STREQ(text, "mmmm");

    const std::string longest(259, 'p');
    ASSERT_TRUE(ParameterBlockSetText(block.data(), kMtfFileOffset, longest.c_str()));
    EXPECT_EQ(block[kMtfFileOffset + 259], 0);
    EXPECT_EQ(block[kInputCurveOnOffset], 0);  // the next field is untouched
    const std::vector<BYTE> before = block;
    // 260 characters would fill the field and leave no place for the terminator, so the text is
    // refused and the old one stays.
    EXPECT_FALSE(ParameterBlockSetText(block.data(), kMtfFileOffset, std::string(260, 'q').c_str()));
    EXPECT_EQ(block, before);
    ASSERT_TRUE(ParameterBlockSetText(block.data(), kMtfFileOffset, "a.mtf"));
    ParameterBlockGetText(block.data(), kMtfFileOffset, text, sizeof text);
    EXPECT_STREQ(text, "a.mtf");
    // The rest of the field must be zeroed, not just terminated, or the tail of the earlier
    // 259-character text would remain in the block.
    for (DWORD i = 5; i < kBlockTextSize; ++i) {
        ASSERT_EQ(block[kMtfFileOffset + i], 0) << i;
    }
}

}  // namespace
