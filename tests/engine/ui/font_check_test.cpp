// The font check: the font the game ships with passes, and damaged copies of it (cut short, offsets
// pointing away, a character map that lies, a glyph made of itself) are refused before the
// rasteriser reads them.
#include "font_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace engine {
namespace {

// Edits bytes in copies of a real font and hands each copy to CheckTrueTypeFont, which answers
// with an empty string for a good font and a reason for a bad one. The helpers handle big-endian
// numbers and look tables up in the directory at the start of the file, so a damage can be aimed
// at a chosen field. The fixture loads the font before each test and skips the test where it
// cannot be read.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that cannot be opened gives an empty vector, as the iterator of a failed stream is at its
// end at once; SetUp relies on that.
std::vector<unsigned char> ReadFont() {
    std::ifstream f(kFont, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

// The cast comes before the shift: a first byte of 0x80 or more moved up 24 bits would not fit a
// signed int.
uint32_t U32(const std::vector<unsigned char>& d, size_t at) {
    return static_cast<uint32_t>(d[at]) << 24 | static_cast<uint32_t>(d[at + 1]) << 16 |
           static_cast<uint32_t>(d[at + 2]) << 8 | d[at + 3];
}
void Put16(std::vector<unsigned char>& d, size_t at, unsigned v) {
    d[at] = static_cast<unsigned char>(v >> 8);
    d[at + 1] = static_cast<unsigned char>(v);
}
void Put32(std::vector<unsigned char>& d, size_t at, uint32_t v) {
    Put16(d, at, v >> 16);
    Put16(d, at + 2, v & 0xffff);
}
// Offset and length of a table, by its tag.
std::pair<size_t, size_t> Table(const std::vector<unsigned char>& d, const char* tag) {
    // The table count is in bytes 4 and 5; 16-byte records follow from byte 12, with the tag
    // first, the offset at 8 and the length at 12.
    unsigned n = static_cast<unsigned>(d[4] << 8 | d[5]);
    for (unsigned i = 0; i < n; ++i) {
        size_t rec = 12 + 16 * i;
        if (std::equal(tag, tag + 4, d.begin() + static_cast<long>(rec))) return {U32(d, rec + 8), U32(d, rec + 12)};
    }
    return {0, 0};
}
// Gives the place of the directory record, not of the table, so a test can falsify the record
// itself. A missing tag gives 0, which no record can have, as they start at 12.
size_t Record(const std::vector<unsigned char>& d, const char* tag) {
    unsigned n = static_cast<unsigned>(d[4] << 8 | d[5]);
    for (unsigned i = 0; i < n; ++i)
        if (std::equal(tag, tag + 4, d.begin() + static_cast<long>(12 + 16 * i))) return 12 + 16 * i;
    return 0;
}

class FontCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        font_ = ReadFont();
        if (font_.empty()) GTEST_SKIP() << "no font at " << kFont << " (fonts-dejavu-core)";
    }
    std::string Check(const std::vector<unsigned char>& d) { return CheckTrueTypeFont(d.data(), d.size(), 32, 255); }
    std::vector<unsigned char> font_;
};

// Without this baseline a check that refused everything would satisfy the other tests.
TEST_F(FontCheckTest, TheShippedFontPasses) { EXPECT_EQ(Check(font_), ""); }

TEST_F(FontCheckTest, EveryCutOfTheFontIsRefused) {
    // Lengths 11 and 12 stand on either side of the 12-byte file header, and the last cut drops a
    // single byte.
    for (size_t cut : {size_t{0}, size_t{11}, size_t{12}, size_t{100}, size_t{4000}, font_.size() / 3, font_.size() / 2,
                       font_.size() - 4000, font_.size() - 1}) {
        std::vector<unsigned char> d(font_.begin(), font_.begin() + static_cast<long>(cut));
        EXPECT_NE(Check(d), "") << "cut at " << cut;
    }
}

TEST_F(FontCheckTest, DamagedStructuresAreRefusedWithTheirReason) {
    struct Damage {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> apply;
        const char* reason;
    };
    const std::vector<Damage> cases = {
        {"a table beyond the file", [](auto& d) { Put32(d, Record(d, "glyf") + 12, 0x7fffffff); }, "past the end"},
        {"a glyph beyond its table",
         [](auto& d) {
             auto [head, headLen] = Table(d, "head");
             auto [loca, locaLen] = Table(d, "loca");
             // Nonzero means four-byte loca offsets, zero means two-byte offsets stored halved.
             // Glyph 36 ends where glyph 37 begins, so entry 37 is changed, 148 or 74 bytes into
             // loca.
             bool longLoca = d[head + 51] != 0;
             // The glyph of 'A' (36 in this font) ends far past glyf.
             if (longLoca) Put32(d, loca + 4 * 37, 0x7ffffff0);
             else Put16(d, loca + 2 * 37, 0xfff0);
             (void)headLen;
             (void)locaLen;
         },
         "glyph"},
        {"character maps whose headers do not match their contents",
         [](auto& d) {
             auto [cmap, len] = Table(d, "cmap");
             unsigned n = static_cast<unsigned>(d[cmap + 2] << 8 | d[cmap + 3]);
             for (unsigned i = 0; i < n; ++i) {
                 size_t map = cmap + U32(d, cmap + 4 + 8 * i + 4);
                 unsigned format = static_cast<unsigned>(d[map] << 8 | d[map + 1]);
                 if (format == 4) Put16(d, map + 12, 0xfffe);       // rangeShift
                 if (format == 12) Put32(d, map + 12, 0x0fffffff);  // group count
             }
             (void)len;
         },
         "character map"},
        {"no horizontal metrics", [](auto& d) { Put16(d, Table(d, "hhea").first + 34, 0); }, "horizontal metrics"},
        {"a line height of zero",
         [](auto& d) {
             // Ascent is at 4 and descent at 6; making them equal leaves a difference of 0.
             size_t hhea = Table(d, "hhea").first;
             d[hhea + 6] = d[hhea + 4];
             d[hhea + 7] = d[hhea + 5];
         },
         "line height"},
        {"CFF outlines", [](auto& d) { std::copy_n("OTTO", 4, d.begin()); }, "CFF"},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> d = font_;
        c.apply(d);
        std::string why = Check(d);
        // Looking for the expected words shows that the intended check refused the copy, not
        // another one.
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

TEST_F(FontCheckTest, AGlyphMadeOfItselfIsRefused) {
    // Glyph 36 becomes a composite whose one part is glyph 36.
    std::vector<unsigned char> d = font_;
    auto [head, headLen] = Table(d, "head");
    auto [loca, locaLen] = Table(d, "loca");
    auto [glyf, glyfLen] = Table(d, "glyf");
    bool longLoca = d[head + 51] != 0;
    size_t g = glyf + (longLoca ? U32(d, loca + 4 * 36) : 2u * (d[loca + 72] << 8 | d[loca + 73]));
    Put16(d, g, 0xffff);                // -1 contours: a composite
    // The glyph header takes 10 bytes, so the first part starts here with its flags, followed by
    // its glyph index at 12.
    Put16(d, g + 10, 0x0002 | 0x0001);  // offsets as words, no more parts
    Put16(d, g + 12, 36);
    EXPECT_NE(Check(d).find("nested too deep"), std::string::npos) << Check(d);
    (void)headLen;
    (void)locaLen;
    (void)glyfLen;
}

}  // namespace
}  // namespace engine
