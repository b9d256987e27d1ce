// Opening profiles, the header's byte order, the tag table and element reads.
#include <dirent.h>

#include <cstring>

#include <gtest/gtest.h>

#include "colour/icc_signatures.h"
#include "colour/profile_access.h"
#include "platform/kernel_testing.h"
#include "profile_fixture.h"

namespace {

using namespace colour_test;

// The total includes the dot entries and the descriptor that opendir itself holds. That offset is
// the same in each call, so only differences between two counts have a meaning.
int OpenDescriptorCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) ++n;
        closedir(d);
    }
    return n;
}

// Several tests rely on this exact layout: a 128-byte header, the count word, two 12-byte entries,
// rXYZ at 156 and cprt at 176, 195 bytes in all. Changing an element here moves the offsets they
// expect.
Bytes TwoTagProfile() {
    return icc_writer::BuildProfile(RgbHeader(), {
        {Sig("rXYZ"), icc_writer::XyzElement(0.5, -0.25, 2.0)},
        {Sig("cprt"), icc_writer::TextElement("0123456789")},
    });
}

TEST(ProfileOpen, AcceptsOnlyRgbOrCmykDataWithXyzOrLabConnection) {
    struct Case { std::uint32_t space; std::uint32_t pcs; bool accepted; const char* name; };
    const Case cases[] = {
        {Sig("RGB "), Sig("XYZ "), true, "RGB/XYZ"},   {Sig("RGB "), Sig("Lab "), true, "RGB/Lab"},
        {Sig("CMYK"), Sig("Lab "), true, "CMYK/Lab"},  {Sig("CMYK"), Sig("XYZ "), true, "CMYK/XYZ"},
        {Sig("GRAY"), Sig("XYZ "), false, "GRAY/XYZ"}, {Sig("CMY "), Sig("Lab "), false, "CMY/Lab"},
        {Sig("RGB "), Sig("Luv "), false, "RGB/Luv"},  {Sig("CMYK"), Sig("RGB "), false, "CMYK/RGB"},
    };
    for (const Case& c : cases) {
        icc_writer::Header h;
        h.colorSpace = c.space;
        h.pcs = c.pcs;
        // The profile has no tags, so acceptance can depend only on the header.
        ScratchProfile file(icc_writer::BuildProfile(h, {}));
        // A recognisable handle value that was never opened; a refused open must leave it in
        // place.
        SDKCM_PROFILE_REF ref{reinterpret_cast<HANDLE>(0x1234)};
        int before = OpenDescriptorCount();
        LONG result = SDKCMOpenProfile(file.path(), &ref);
        SCOPED_TRACE(c.name);
        if (c.accepted) {
            EXPECT_EQ(result, 0);
            // Close reports success with a non-zero value, the opposite of open and the element
            // reads, where 0 means success.
            EXPECT_NE(SDKCMCloseProfile(&ref), 0);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(ref.file, reinterpret_cast<HANDLE>(0x1234));   // untouched
        }
        EXPECT_EQ(OpenDescriptorCount(), before);   // nothing left open either way
    }
}

TEST(ProfileOpen, RefusesMissingFilesAndShortHeaders) {
    SDKCM_PROFILE_REF ref{nullptr};
    EXPECT_EQ(SDKCMOpenProfile("/nonexistent/folder/none.icc", &ref), -1);
    Bytes full = icc_writer::BuildProfile(RgbHeader(), {});
    // 127 bytes is the longest file that is still too short for the 128-byte header.
    for (std::size_t size : {std::size_t{0}, std::size_t{16}, std::size_t{127}}) {
        ScratchProfile file(Bytes(full.begin(), full.begin() + size));
        EXPECT_EQ(SDKCMOpenProfile(file.path(), &ref), -1) << size;
    }
    EXPECT_EQ(ref.file, nullptr);
    ScratchProfile exact(Bytes(full.begin(), full.begin() + 128));   // no tag table at all
    // Opening needs only the header, so a file without a tag table is accepted, and the lack shows
    // up when a tag is looked up.
    ASSERT_EQ(SDKCMOpenProfile(exact.path(), &ref), 0);
    DWORD size = 99;
    EXPECT_EQ(SDKCMGetPartialProfileElement(&ref, kIccTagA2B0, 0, &size, nullptr), -1);
    EXPECT_EQ(size, 99u);
    SDKCMCloseProfile(&ref);
}

TEST(ProfileHeader, ConvertsEachFieldByItsOwnWidth) {
    icc_writer::Header h = RgbHeader(Sig("Lab "));
    // The values have different bytes in each position, so a field that is not swapped, or is
    // swapped at the wrong width, cannot pass: 0x0102 left alone would read 0x0201 on a
    // little-endian machine.
    h.cmmType = 0x11223344;
    h.version = 0x02100000;
    h.deviceClass = Sig("prtr");
    h.dateTime[0] = 2023;
    h.dateTime[5] = 0x0102;
    h.flags = 0x80000001;
    h.attributes[0] = 0x01020304;
    h.attributes[1] = 0x05060708;
    h.renderingIntent = 3;
    h.creator = Sig("QRVL");
    Bytes bytes = icc_writer::BuildProfile(h, {});
    for (int k = 84; k < 128; ++k) bytes[k] = static_cast<std::uint8_t>(k);   // ID and reserved
    ScratchProfile file(bytes);
    SDKCM_PROFILE_REF ref;
    ASSERT_EQ(SDKCMOpenProfile(file.path(), &ref), 0);
    SDKCM_PROFILE_HEADER header;
    // Prefilled so that a field the call does not write fails its check instead of passing on a
    // leftover value.
    std::memset(&header, 0xEE, sizeof header);
    SDKCMGetProfileHeader(&ref, &header);
    SDKCMCloseProfile(&ref);

    EXPECT_EQ(header.profileSize, bytes.size());
    EXPECT_EQ(header.cmmType, 0x11223344u);
    EXPECT_EQ(header.version, 0x02100000u);
    EXPECT_EQ(header.deviceClass, IccSignature('p', 'r', 't', 'r'));
    EXPECT_EQ(header.colorSpace, kIccSpaceRgb);
    EXPECT_EQ(header.pcs, kIccSpaceLab);
    EXPECT_EQ(header.dateTime[0], 2023);
    EXPECT_EQ(header.dateTime[1], 1);
    EXPECT_EQ(header.dateTime[5], 0x0102);
    EXPECT_EQ(header.signature, kIccFileSignature);
    EXPECT_EQ(header.flags, 0x80000001u);
    // Two words, each swapped on its own: a 64-bit swap would exchange them.
    EXPECT_EQ(header.attributes[0], 0x01020304u);
    EXPECT_EQ(header.attributes[1], 0x05060708u);
    EXPECT_EQ(header.renderingIntent, 3u);
    EXPECT_EQ(header.illuminant[0], 63190);   // 0.9642 as s15Fixed16, left as fixed point
    EXPECT_EQ(header.illuminant[1], 65536);
    EXPECT_EQ(header.illuminant[2], 54061);
    EXPECT_EQ(header.creator, IccSignature('Q', 'R', 'V', 'L'));
    // This block is plain bytes and must arrive in file order; swapping it as words would reverse
    // each group of four.
    for (int k = 0; k < 44; ++k) EXPECT_EQ(header.reserved[k], 84 + k);
}

TEST(TagTable, CountAloneOrCountWordFollowedByEntries) {
    Bytes bytes = TwoTagProfile();
    ScratchProfile file(bytes);
    SDKCM_PROFILE_REF ref;
    ASSERT_EQ(SDKCMOpenProfile(file.path(), &ref), 0);
    DWORD count = 0;
    // A null table asks for the count alone, which tells the caller how much room the second call
    // needs.
    SDKCMGetTagTableInfo(&ref, &count, nullptr);
    ASSERT_EQ(count, 2u);

    // One count word, three words (signature, offset, size) for each of the two entries, and a
    // guard word at index 7.
    DWORD table[1 + 3 * 2 + 1];
    table[7] = 0xDEADBEEF;   // just past the 4 + 12 x count bytes
    SDKCMGetTagTableInfo(&ref, &count, table);
    SDKCMCloseProfile(&ref);
    EXPECT_EQ(table[0], 2u);
    EXPECT_EQ(table[1], IccSignature('r', 'X', 'Y', 'Z'));
    EXPECT_EQ(table[2], 156u);   // 128 + 4 + 2 x 12
    EXPECT_EQ(table[3], 20u);
    EXPECT_EQ(table[4], IccSignature('c', 'p', 'r', 't'));
    EXPECT_EQ(table[5], 176u);
    EXPECT_EQ(table[6], 19u);
    EXPECT_EQ(table[7], 0xDEADBEEFu);
}

TEST(TagTable, CountLargerThanTheFileConvertsOnlyWhatArrived) {
    Bytes bytes = TwoTagProfile();
    icc_writer::SetBe32(bytes, 128, 50);   // claims 50 entries; the file holds far fewer bytes
    // Only 40 of the 604 bytes that 50 entries would need are present. The profile has two real
    // entries, so the "third" is the start of the rXYZ element, and word 9 holds its X value, 0.5
    // or 0x00008000.
    bytes.resize(128 + 4 + 12 * 3);        // the file ends inside the fourth "entry"
    ScratchProfile file(bytes);
    SDKCM_PROFILE_REF ref;
    ASSERT_EQ(SDKCMOpenProfile(file.path(), &ref), 0);
    // There is room for all 50 claimed entries, and the pattern marks the words that were never
    // written.
    std::vector<DWORD> table(1 + 3 * 50, 0xA5A5A5A5);
    DWORD count = 0;
    SDKCMGetTagTableInfo(&ref, &count, table.data());
    SDKCMCloseProfile(&ref);
    EXPECT_EQ(count, 50u);
    EXPECT_EQ(table[0], 50u);
    EXPECT_EQ(table[1], IccSignature('r', 'X', 'Y', 'Z'));
    // 4 + 3 x 12 bytes of table arrived: words 0 to 9; word 10 lies beyond the end of the file.
    EXPECT_NE(table[9], 0xA5A5A5A5u);
    EXPECT_EQ(table[10], 0xA5A5A5A5u);
}

TEST(PartialElement, SizeQueryAndReadsAsStored) {
    ScratchProfile file(TwoTagProfile());
    SDKCM_PROFILE_REF ref;
    ASSERT_EQ(SDKCMOpenProfile(file.path(), &ref), 0);
    DWORD size = 0;
    // With a null buffer the call only reports the element's size from the tag table.
    ASSERT_EQ(SDKCMGetPartialProfileElement(&ref, kIccTagRedColorant, 0, &size, nullptr), 0);
    EXPECT_EQ(size, 20u);

    BYTE numbers[12];
    size = 12;
    // Offset 8 skips the type signature and the reserved word. The rest is three s15Fixed16
    // numbers: 0.5 is 0x00008000, -0.25 is 0xFFFFC000 and 2.0 is 0x00020000.
    ASSERT_EQ(SDKCMGetPartialProfileElement(&ref, kIccTagRedColorant, 8, &size, numbers), 0);
    EXPECT_EQ(size, 12u);
    const BYTE expected[12] = {0x00, 0x00, 0x80, 0x00, 0xFF, 0xFF, 0xC0, 0x00, 0x00, 0x02, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(numbers, expected, 12), 0);   // still big-endian

    BYTE untouched[4] = {1, 2, 3, 4};
    size = 4;
    EXPECT_EQ(SDKCMGetPartialProfileElement(&ref, kIccTagA2B0, 0, &size, untouched), -1);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(untouched[0], 1);
    SDKCMCloseProfile(&ref);
}

TEST(PartialElement, ReadsRunPastTheElementButStopAtTheEndOfTheFile) {
    ScratchProfile file(TwoTagProfile());   // rXYZ at 156 (20 bytes), cprt at 176 (19 bytes)
    SDKCM_PROFILE_REF ref;
    ASSERT_EQ(SDKCMOpenProfile(file.path(), &ref), 0);
    BYTE buffer[64] = {};
    // Eight bytes more than the element holds. A partial read is not limited by the tag's size, so
    // a caller that must stay inside the element has to query the size first.
    DWORD size = 28;
    ASSERT_EQ(SDKCMGetPartialProfileElement(&ref, kIccTagRedColorant, 0, &size, buffer), 0);
    EXPECT_EQ(size, 28u);
    EXPECT_EQ(std::memcmp(buffer + 20, "text", 4), 0);   // the next element's bytes

    size = 64;
    ASSERT_EQ(SDKCMGetPartialProfileElement(&ref, IccSignature('c', 'p', 'r', 't'), 8, &size, buffer), 0);
    // The size comes back as the number of bytes really read, so callers must check it even when
    // the result is 0. The 11 bytes are ten digits and the terminating zero.
    EXPECT_EQ(size, 11u);   // 195 bytes in the file, read from 184
    EXPECT_EQ(std::memcmp(buffer, "0123456789", 11), 0);

    size = 8;
    // In 32 bits, 156 + 0xFFFFFFF0 wraps to 140, a position inside the tag table, so the sum must
    // be formed without wrapping for the read to come back empty.
    ASSERT_EQ(SDKCMGetPartialProfileElement(&ref, kIccTagRedColorant, 0xFFFFFFF0u, &size, buffer), 0);
    EXPECT_EQ(size, 0u);   // an offset far beyond the file reads nothing
    SDKCMCloseProfile(&ref);
}

TEST(PartialElement, DuplicatedSignatureResolvesToTheFirstEntry) {
    ScratchProfile file(icc_writer::BuildProfile(RgbHeader(), {
        {Sig("wtpt"), icc_writer::XyzElement(1, 1, 1)},
        {Sig("wtpt"), icc_writer::XyzElement(2, 2, 2)},
    }));
    SDKCM_PROFILE_REF ref;
    ASSERT_EQ(SDKCMOpenProfile(file.path(), &ref), 0);
    BYTE x[4];
    DWORD size = 4;
    ASSERT_EQ(SDKCMGetPartialProfileElement(&ref, IccSignature('w', 't', 'p', 't'), 8, &size, x), 0);
    // The first element's X is 1.0, or 0x00010000; the second entry would give 0x00020000.
    EXPECT_EQ(ReadBigEndian32(x), 0x00010000u);
    SDKCMCloseProfile(&ref);
}

TEST(PartialElement, HugeCountOverAShortTableIsNotFound) {
    Bytes bytes = TwoTagProfile();
    // 12 x this count does not fit in 32 bits, and the search has to end where the file does. A
    // tag that is really present is still found, and an absent one is reported as missing.
    icc_writer::SetBe32(bytes, 128, 0xFFFFFFFFu);
    ScratchProfile file(bytes);
    SDKCM_PROFILE_REF ref;
    ASSERT_EQ(SDKCMOpenProfile(file.path(), &ref), 0);
    DWORD size = 0;
    EXPECT_EQ(SDKCMGetPartialProfileElement(&ref, kIccTagRedColorant, 0, &size, nullptr), 0);
    EXPECT_EQ(SDKCMGetPartialProfileElement(&ref, kIccTagA2B0, 0, &size, nullptr), -1);
    SDKCMCloseProfile(&ref);
}

TEST(ProfileElement, WholeReadsMustLieInsideTheFile) {
    Bytes bytes = TwoTagProfile();
    // One entry gets an impossible size and the other an impossible offset, so both halves of the
    // bounds check are used. Unlike partial reads, which shorten the result, a whole-element read
    // fails.
    icc_writer::SetBe32(bytes, icc_writer::TagEntryOffset(0) + 8, 0x7FFFFFF0u);   // rXYZ size
    icc_writer::SetBe32(bytes, icc_writer::TagEntryOffset(1) + 4, 0xFFFFFF00u);   // cprt offset
    ScratchProfile file(bytes);
    SDKCM_PROFILE_REF ref;
    ASSERT_EQ(SDKCMOpenProfile(file.path(), &ref), 0);
    SIZE_T live = PlatformLiveAllocationCount();
    ProfileElement element;
    EXPECT_FALSE(ReadProfileElement(&ref, kIccTagRedColorant, &element));
    EXPECT_FALSE(ReadProfileElement(&ref, IccSignature('c', 'p', 'r', 't'), &element));
    // Neither refusal may keep a buffer, even though one tag declares almost 2 GB.
    EXPECT_EQ(PlatformLiveAllocationCount(), live);
    SDKCMCloseProfile(&ref);
}

TEST(ProfileClose, ClosesOnceAndRefusesReadsAfterwards) {
    ScratchProfile file(TwoTagProfile());
    SDKCM_PROFILE_REF ref;
    ASSERT_EQ(SDKCMOpenProfile(file.path(), &ref), 0);
    EXPECT_NE(SDKCMCloseProfile(&ref), 0);
    // The first close has to mark the reference as closed. The system may give the same descriptor
    // number to another file, so a second close or a later read through a stale value could reach
    // that file instead.
    EXPECT_EQ(SDKCMCloseProfile(&ref), 0);
    DWORD size = 0;
    EXPECT_EQ(SDKCMGetPartialProfileElement(&ref, kIccTagRedColorant, 0, &size, nullptr), -1);
    SDKCM_PROFILE_HEADER header;
    EXPECT_EQ(SDKCMGetProfileHeader(&ref, &header), -1);
}

}  // namespace
