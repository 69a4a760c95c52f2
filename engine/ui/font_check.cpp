// Checking a TrueType file before the rasteriser uses it: the table directory, the tables it needs,
// the character map lookups and every glyph outline the interface draws, all within the file.
#include "font_check.h"

#include <cstdint>
#include <vector>

namespace engine {

namespace {

// Follows the offsets and counts that the rasteriser will follow for a range of code points, and
// stops at the first that leads out of the file or its table or that cannot be used. One pass goes
// from the table directory to the table sizes, the choice of character map, and then each code
// point's lookup and outline. The order matters, since each step reads through values the earlier
// ones have checked. A failure at any depth is thrown as this struct and caught at the entry
// function, which returns its text.
struct Bad {
    std::string why;
};

class Bytes {
public:
    Bytes(const unsigned char* d, size_t n) : d_(d), n_(n) {}
    size_t size() const { return n_; }
    void Need(uint64_t at, uint64_t len, const char* what) const {
        // Subtracting avoids the overflow that at + len could have; the first test keeps n_ - at
        // from wrapping.
        if (at > n_ || len > n_ - at) throw Bad{std::string(what) + " reaches past the end of the file"};
    }
    uint8_t U8(uint64_t at, const char* what) const {
        Need(at, 1, what);
        return d_[at];
    }
    uint16_t U16(uint64_t at, const char* what) const {
        Need(at, 2, what);
        return static_cast<uint16_t>(d_[at] << 8 | d_[at + 1]);
    }
    int16_t I16(uint64_t at, const char* what) const { return static_cast<int16_t>(U16(at, what)); }
    uint32_t U32(uint64_t at, const char* what) const {
        Need(at, 4, what);
        return static_cast<uint32_t>(d_[at]) << 24 | static_cast<uint32_t>(d_[at + 1]) << 16 |
               static_cast<uint32_t>(d_[at + 2]) << 8 | d_[at + 3];
    }
    bool Tag(uint64_t at, const char* tag) const {
        Need(at, 4, "a tag");
        return d_[at] == tag[0] && d_[at + 1] == tag[1] && d_[at + 2] == tag[2] && d_[at + 3] == tag[3];
    }

private:
    const unsigned char* d_;
    size_t n_;
};

struct Table {
    uint64_t at = 0, len = 0;
    bool found = false;
};

class FontCheck {
public:
    explicit FontCheck(const Bytes& b) : b_(b) {}

    void Run(int first, int last) {
        uint64_t start = 0;
        if (b_.Tag(0, "ttcf")) start = b_.U32(12, "the first font of the collection");
        uint32_t version = b_.U32(start, "the font header");
        if (version != 0x00010000u && !b_.Tag(start, "true"))
            throw Bad{b_.Tag(start, "OTTO") ? "an OpenType font with CFF outlines (TrueType outlines are needed)"
                                            : "not a TrueType font"};
        uint16_t tables = b_.U16(start + 4, "the table count");
        for (uint16_t i = 0; i < tables; ++i) {
            uint64_t rec = start + 12 + 16ull * i;
            b_.Need(rec, 16, "the table directory");
            // Table offsets count from the start of the file, also inside a collection, so start
            // is not added. The first record with a tag wins, as in the rasteriser's own search.
            Table t{b_.U32(rec + 8, "a table offset"), b_.U32(rec + 12, "a table length"), true};
            b_.Need(t.at, t.len, "a table");
            for (auto& [tag, slot] : {std::pair{"cmap", &cmap_}, std::pair{"head", &head_}, std::pair{"hhea", &hhea_},
                                      std::pair{"hmtx", &hmtx_}, std::pair{"loca", &loca_}, std::pair{"glyf", &glyf_},
                                      std::pair{"maxp", &maxp_}})
                if (b_.Tag(rec, tag) && !slot->found) *slot = t;
        }
        for (auto& [tag, slot] : {std::pair{"cmap", &cmap_}, std::pair{"head", &head_}, std::pair{"hhea", &hhea_},
                                  std::pair{"hmtx", &hmtx_}, std::pair{"loca", &loca_}, std::pair{"glyf", &glyf_},
                                  std::pair{"maxp", &maxp_}})
            if (!slot->found) throw Bad{std::string("no ") + tag + " table"};
        Within(head_, 54, "the head table");
        // 0 means 16-bit loca entries that hold half the offset; otherwise they are 32-bit and
        // whole.
        longLoca_ = b_.U16(head_.at + 50, "head") != 0;
        Within(maxp_, 6, "the maxp table");
        glyphs_ = b_.U16(maxp_.at + 4, "maxp");
        Within(hhea_, 36, "the hhea table");
        // This difference is the divisor when the pixel scale is worked out.
        if (b_.I16(hhea_.at + 4, "hhea") - b_.I16(hhea_.at + 6, "hhea") == 0) throw Bad{"a line height of zero"};
        uint16_t longMetrics = b_.U16(hhea_.at + 34, "hhea");
        if (longMetrics == 0) throw Bad{"no horizontal metrics"};
        // Glyphs past the long metrics have 2 bytes each instead of 4: 100 glyphs with 90 long
        // ones need 360 + 20 = 380 bytes.
        uint64_t hmtxNeed = 4ull * longMetrics + (glyphs_ > longMetrics ? 2ull * (glyphs_ - longMetrics) : 0);
        Within(hmtx_, hmtxNeed, "the hmtx table");
        // One entry more than there are glyphs, since a glyph ends where the next begins; Glyph
        // counts on both being there.
        Within(loca_, (glyphs_ + 1ull) * (longLoca_ ? 4 : 2), "the loca table");
        IndexMap();
        // A code point without a glyph maps to glyph 0, so that outline is checked as well.
        for (int cp = first; cp <= last; ++cp) Glyph(Lookup(static_cast<uint32_t>(cp)), 0);
    }

private:
    void Within(const Table& t, uint64_t len, const char* what) const {
        if (t.len < len) throw Bad{std::string(what) + " is too short"};
    }
    void InTable(const Table& t, uint64_t at, uint64_t len, const char* what) const {
        if (at < t.at || at > t.at + t.len || len > t.at + t.len - at)
            throw Bad{std::string(what) + " lies outside its table"};
    }

    // The character map the rasteriser picks: the last Unicode one listed.
    void IndexMap() {
        Within(cmap_, 4, "the cmap table");
        uint16_t n = b_.U16(cmap_.at + 2, "cmap");
        InTable(cmap_, cmap_.at + 4, 8ull * n, "the cmap encodings");
        for (uint16_t i = 0; i < n; ++i) {
            uint64_t rec = cmap_.at + 4 + 8ull * i;
            uint16_t platform = b_.U16(rec, "cmap"), encoding = b_.U16(rec + 2, "cmap");
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
                map_ = cmap_.at + b_.U32(rec + 4, "cmap");
        }
        if (!map_) throw Bad{"no Unicode character map"};
        InTable(cmap_, map_, 4, "the character map");
    }

    // A code point's glyph, reading the map as the rasteriser does (its binary search included).
    uint32_t Lookup(uint32_t cp) const {
        const char* w = "the character map";
        uint16_t format = b_.U16(map_, w);
        if (format == 0) {
            InTable(cmap_, map_, 6 + 256, w);
            return cp < 256 ? b_.U8(map_ + 6 + cp, w) : 0;
        }
        if (format == 6) {
            uint32_t firstCode = b_.U16(map_ + 6, w), count = b_.U16(map_ + 8, w);
            InTable(cmap_, map_, 10 + 2ull * count, w);
            return cp >= firstCode && cp < firstCode + count ? b_.U16(map_ + 10 + 2 * (cp - firstCode), w) : 0;
        }
        if (format == 4) {
            uint32_t segs = b_.U16(map_ + 6, w) >> 1;
            // The header stores these counts doubled. For 40 segments, selector 5, range 32 and
            // shift 8 agree.
            uint32_t range = b_.U16(map_ + 8, w) >> 1, selector = b_.U16(map_ + 10, w);
            uint32_t shift = b_.U16(map_ + 12, w) >> 1;
            // The search steps by the header's own numbers: they must agree with the segment count.
            if (segs == 0 || selector > 15 || range != (1u << selector) || range > segs || shift != segs - range)
                throw Bad{"a character map whose search header does not match its segments"};
            InTable(cmap_, map_, 16 + 8ull * segs, w);
            if (cp > 0xffff) return 0;
            uint64_t endCount = map_ + 14, search = endCount;
            if (cp >= b_.U16(search + shift * 2, w)) search += shift * 2;
            // One entry before the window, so that each step lands on a segment that ends below
            // cp. With ends 57, 90 and 0xffff (range 2, shift 1), 65 passes 57 in the single step,
            // and the 2 added below gives item 1. item cannot pass shift + range - 1, the last
            // segment.
            search -= 2;
            while (selector) {
                range >>= 1;
                if (cp > b_.U16(search + range * 2, w)) search += range * 2;
                --selector;
            }
            search += 2;
            uint64_t item = (search - endCount) >> 1;
            uint32_t start = b_.U16(map_ + 14 + segs * 2 + 2 + 2 * item, w);
            uint32_t end = b_.U16(endCount + 2 * item, w);
            if (cp < start || cp > end) return 0;
            uint64_t rangeAt = map_ + 14 + segs * 6 + 2 + 2 * item;
            // 0 means the glyph is cp plus the segment's delta, modulo 65536: 65 with -36 is glyph
            // 29.
            uint32_t offset = b_.U16(rangeAt, w);
            if (offset == 0)
                return (cp + static_cast<uint16_t>(b_.I16(map_ + 14 + segs * 4 + 2 + 2 * item, w))) & 0xffff;
            // The offset counts from its own entry in the file: 4 with cp three past start reads
            // 10 bytes after rangeAt. It can point out of the table, hence the check.
            uint64_t at = offset + (cp - start) * 2ull + rangeAt;
            InTable(cmap_, at, 2, w);
            return b_.U16(at, w);
        }
        if (format == 12 || format == 13) {
            uint64_t groups = b_.U32(map_ + 12, w);
            InTable(cmap_, map_, 16 + 12 * groups, w);
            for (uint64_t g = 0; g < groups; ++g) {
                uint32_t lo = b_.U32(map_ + 16 + 12 * g, w), hi = b_.U32(map_ + 20 + 12 * g, w);
                if (cp >= lo && cp <= hi) {
                    uint32_t glyph = b_.U32(map_ + 24 + 12 * g, w);
                    // Format 12 counts up through the group, format 13 gives one glyph to all of
                    // it: from 65 at glyph 36, 67 gives 38 or 36.
                    return format == 12 ? glyph + (cp - lo) : glyph;
                }
            }
            return 0;
        }
        return 0;  // other formats map nothing
    }

    void Glyph(uint32_t glyph, int depth) {
        if (glyph >= glyphs_) return;  // read as no glyph
        // A glyph that includes itself would recurse without end; the top glyph is depth 0, so
        // eight levels below it pass.
        if (depth > 8) throw Bad{"composite glyphs nested too deep (or including themselves)"};
        const char* w = "a glyph outline";
        uint64_t g1 = longLoca_ ? b_.U32(loca_.at + 4ull * glyph, w) : 2ull * b_.U16(loca_.at + 2ull * glyph, w);
        uint64_t g2 =
            longLoca_ ? b_.U32(loca_.at + 4ull * glyph + 4, w) : 2ull * b_.U16(loca_.at + 2ull * glyph + 2, w);
        if (g1 == g2) return;  // an empty glyph
        if (g1 > g2 || g2 > glyf_.len) throw Bad{"a glyph outside the glyf table"};
        // From here on the span from at to end lies within the table, and Run has checked that the
        // table lies in the file; need then holds the outline reads to this glyph's own bytes.
        uint64_t at = glyf_.at + g1, end = glyf_.at + g2;
        auto need = [&](uint64_t p, uint64_t len) {
            if (p > end || len > end - p) throw Bad{"a glyph outline longer than its glyph"};
        };
        need(at, 10);
        int contours = b_.I16(at, w);
        if (contours > 0) {
            uint64_t endPts = at + 10;
            need(endPts, 2ull * contours + 2);
            int previous = -1;
            for (int c = 0; c < contours; ++c) {
                int e = b_.U16(endPts + 2ull * c, w);
                // Strictly rising ends make the last one the point count less one, at most 65536
                // points, which bounds the flags below.
                if (e <= previous) throw Bad{"glyph contours that do not follow one another"};
                previous = e;
            }
            // Skips the instructions by their length; the need for the first flag catches a length
            // that runs too far.
            uint64_t points = endPts + 2ull * contours + 2 + b_.U16(endPts + 2ull * contours, w);
            int n = previous + 1;
            std::vector<uint8_t> flags(static_cast<size_t>(n));
            int repeat = 0;
            uint8_t f = 0;
            for (int i = 0; i < n; ++i) {
                if (repeat == 0) {
                    need(points, 1);
                    f = b_.U8(points++, w);
                    if (f & 8) {
                        need(points, 1);
                        repeat = b_.U8(points++, w);
                    }
                } else {
                    --repeat;
                }
                flags[static_cast<size_t>(i)] = f;
            }
            uint64_t bytes = 0;
            // The x values come before the y values. A short one takes 1 byte, one equal to the
            // last takes none, others 2: flag 0x12 means 1 for x and 2 for y.
            for (uint8_t fl : flags) bytes += (fl & 2) ? 1 : ((fl & 16) ? 0 : 2);
            for (uint8_t fl : flags) bytes += (fl & 4) ? 1 : ((fl & 32) ? 0 : 2);
            need(points, bytes);
        } else if (contours < 0) {
            uint64_t p = at + 10;
            for (bool more = true; more;) {
                need(p, 4);
                uint16_t fl = b_.U16(p, w);
                uint16_t part = b_.U16(p + 2, w);
                p += 4;
                // Without this bit the two arguments are point numbers to match, which
                // stb_truetype does not support.
                if (!(fl & 2)) throw Bad{"a composite glyph placed by matching points"};
                p += (fl & 1) ? 4 : 2;
                if (fl & 8) p += 2;
                else if (fl & 0x40) p += 4;
                else if (fl & 0x80) p += 8;
                // The skipped transform must end within the glyph before the part is followed.
                need(p, 0);
                Glyph(part, depth + 1);
                more = (fl & 0x20) != 0;
            }
        }
    }

    const Bytes& b_;
    Table cmap_, head_, hhea_, hmtx_, loca_, glyf_, maxp_;
    bool longLoca_ = false;
    uint32_t glyphs_ = 0;
    uint64_t map_ = 0;
};

}  // namespace

// An empty result means no objection. Pass the range that will be packed: outlines outside it are
// not looked at, except as glyph 0 or parts of composites.
std::string CheckTrueTypeFont(const unsigned char* data, size_t size, int first, int last) {
    if (!data || size < 12) return "too short to be a font";
    try {
        Bytes b(data, size);
        FontCheck(b).Run(first, last);
    } catch (const Bad& bad) {
        return bad.why;
    }
    return "";
}

}  // namespace engine
