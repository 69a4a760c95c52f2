// Reading data files' JSON: a SAX pass that keeps the path to the value being read, so a refusal of
// any kind (syntax, a number out of range, nesting too deep) names where it happened.
#include "engine/reflect/json_text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/reflect/batch.h"

namespace engine {

namespace {

// The arrays of a text spanning at least a given length, each with the places of its top-level commas,
// found in one pass that skips strings and only counts brackets (the reading checks the rest).
class LongArrays {
public:
    // False for a text the fast reader refuses anyway: a string with an escape or left open, brackets
    // that do not pair, nesting deeper than `maxDepth`.
    bool Build(const char* begin, const char* end, size_t minBytes, int maxDepth) {
        static constexpr auto kMarks = [] {
            std::array<bool, 256> m{};
            for (unsigned char c : {'"', '[', ']', '{', '}', ','}) m[c] = true;
            return m;
        }();
        struct Open {
            const char* at;
            size_t firstComma;  // in `commas`; npos for an object
        };
        std::vector<Open> open;
        std::vector<const char*> commas;  // of the arrays still open, innermost last
        for (const char* p = begin; p < end; ++p) {
            // Eight bytes at a time while none of them matters (indentation, names, numbers); the
            // lowest bit found is the first mark's.
            while (end - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                const std::uint64_t marks = Marks(w);
                if (marks == 0) {
                    p += 8;
                    continue;
                }
                if constexpr (std::endian::native == std::endian::little) p += std::countr_zero(marks) >> 3;
                break;
            }
            while (p < end && !kMarks[static_cast<unsigned char>(*p)]) ++p;
            if (p == end) break;
            switch (*p) {
                case '"': {
                    // Names and values are short: a plain loop beats two library calls.
                    const char* q = p + 1;
                    while (q < end && *q != '"' && *q != '\\') ++q;
                    if (q == end || *q == '\\') return false;
                    p = q;
                    break;
                }
                case '[':
                case '{':
                    if (open.size() >= static_cast<size_t>(maxDepth)) return false;
                    open.push_back({p, *p == '[' ? commas.size() : std::string::npos});
                    break;
                case ',':
                    if (!open.empty() && open.back().firstComma != std::string::npos) commas.push_back(p);
                    break;
                default: {  // ']' or '}'
                    if (open.empty() || (open.back().firstComma != std::string::npos) != (*p == ']')) return false;
                    const Open o = open.back();
                    open.pop_back();
                    if (*p != ']') break;
                    if (static_cast<size_t>(p - o.at) >= minBytes) {
                        std::vector<const char*> seps;
                        seps.reserve(commas.size() - o.firstComma + 2);
                        seps.push_back(o.at);
                        seps.insert(seps.end(), commas.begin() + static_cast<std::ptrdiff_t>(o.firstComma),
                                    commas.end());
                        seps.push_back(p);
                        arrays_.emplace_back(o.at, std::move(seps));
                    }
                    commas.resize(o.firstComma);
                    break;
                }
            }
        }
        if (!open.empty()) return false;
        std::sort(arrays_.begin(), arrays_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return true;
    }

    // The opening bracket, the commas and the closing bracket of the long array opening at `at`.
    const std::vector<const char*>* Find(const char* at) const {
        auto it = std::lower_bound(arrays_.begin(), arrays_.end(), at,
                                   [](const auto& a, const char* p) { return a.first < p; });
        return it != arrays_.end() && it->first == at ? &it->second : nullptr;
    }

private:
    // The high bit of each of the eight bytes that is a quote, a comma or a bracket ('[' and '{' differ
    // only in bit 5, as ']' and '}' do); exact up to the first such byte, which is all that is used.
    static std::uint64_t Marks(std::uint64_t w) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
        auto zeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
        const std::uint64_t folded = w | (kOnes * 0x20);
        return zeroByte(folded ^ (kOnes * '{')) | zeroByte(folded ^ (kOnes * '}')) | zeroByte(w ^ (kOnes * '"')) |
               zeroByte(w ^ (kOnes * ','));
    }

    std::vector<std::pair<const char*, std::vector<const char*>>> arrays_;  // by opening bracket
};

// The parser for text that is well formed, the common case by far: it builds the same value as
// nlohmann's parser (unsigned, signed and floating numbers alike; the last of two equal keys wins)
// without its per-character bookkeeping. Anything it is not sure of (an escape or a byte outside ASCII
// in a string, a number it cannot hold exactly as nlohmann would, any error, nesting past the cap)
// gives up, and nlohmann's parser reads the text instead and decides.
class FastParser {
public:
    // An element of a cut array, left for a worker: its text and the slot it is read into.
    struct Job {
        const char* begin;
        const char* end;
        Json* slot;
        int depth;
    };

    FastParser(const std::string& text, int maxDepth)
        : p_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {}
    // Cuts the long arrays into `jobs` (whose slots live in the value being read), queueing their
    // elements shorter than `cutBytes`.
    FastParser(const char* begin, const char* end, int maxDepth, const LongArrays* arrays, std::vector<Job>* jobs,
               size_t cutBytes)
        : p_(begin), end_(end), maxDepth_(maxDepth), long_(arrays), jobs_(jobs), cutBytes_(cutBytes) {}

    bool Parse(Json& out, int depth = 0) {
        Space();
        if (!Value(out, depth)) return false;
        Space();
        return p_ == end_;
    }

private:
    // Reads the long array at `p_` whose commas and brackets are `seps`: its short elements are queued
    // for the workers, its long ones read in place.
    bool Cut(Json& out, int depth, const std::vector<const char*>& seps) {
        const size_t n = seps.size() - 1;
        out = Json::array();
        auto& arr = out.get_ref<Json::array_t&>();
        arr.resize(n);  // never grows again: the queued slots point into it
        for (size_t i = 0; i < n; ++i) {
            const char* b = seps[i] + 1;
            const char* e = seps[i + 1];
            if (static_cast<size_t>(e - b) < cutBytes_) {
                jobs_->push_back({b, e, &arr[i], depth + 1});
                continue;
            }
            p_ = b;
            Space();
            if (!Value(arr[i], depth + 1)) return false;
            Space();
            if (p_ != e) return false;
        }
        p_ = seps.back() + 1;
        return true;
    }

    // Works on a local copy of the position: the compiler cannot keep a member in a register across
    // reads of the text's chars, which may alias anything.
    void Space() {
        const char* p = p_;
        while (p < end_) {
            // Written files indent with runs of spaces: take them eight at a time.
            std::uint64_t w;
            if (end_ - p >= 8 && (std::memcpy(&w, p, 8), w == 0x2020202020202020ull)) {
                p += 8;
                continue;
            }
            char c = *p;
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
            ++p;
        }
        p_ = p;
    }

    bool Literal(const char* word, size_t n) {
        if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }

    // A string of printable ASCII without escapes; `p_` is on the opening quote.
    bool String(std::string& out) {
        const char* start = p_ + 1;
        for (const char* p = start; p < end_; ++p) {
            auto c = static_cast<unsigned char>(*p);
            if (c == '"') {
                out.assign(start, p);
                p_ = p + 1;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80) return false;
        }
        return false;
    }

    bool Number(Json& out) {
        const char* start = p_;
        bool negative = false;
        if (*p_ == '-') {
            negative = true;
            ++p_;
        }
        const char* digits = p_;
        if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
        if (*p_ == '0') ++p_;
        else
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        const size_t intDigits = static_cast<size_t>(p_ - digits);
        bool isFloat = false;
        if (p_ < end_ && *p_ == '.') {
            isFloat = true;
            ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            isFloat = true;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (!isFloat) {
            // Up to 18 digits always fit a 64-bit integer; longer ones are left to nlohmann.
            if (intDigits > 18) return false;
            if (negative) {
                long long v = 0;
                if (std::from_chars(start, p_, v).ec != std::errc()) return false;
                out = static_cast<Json::number_integer_t>(v);
            } else {
                unsigned long long v = 0;
                if (std::from_chars(start, p_, v).ec != std::errc()) return false;
                out = static_cast<Json::number_unsigned_t>(v);
            }
            return true;
        }
        double d = 0.0;
        auto r = std::from_chars(start, p_, d);
        if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(d)) return false;
        out = static_cast<Json::number_float_t>(d);
        return true;
    }

    bool Value(Json& out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': {
                if (depth >= maxDepth_) return false;
                ++p_;
                out = Json::object();
                auto& obj = out.get_ref<Json::object_t&>();
                Space();
                if (p_ < end_ && *p_ == '}') {
                    ++p_;
                    return true;
                }
                for (;;) {
                    if (p_ == end_ || *p_ != '"') return false;
                    if (!String(key_)) return false;
                    Space();
                    if (p_ == end_ || *p_ != ':') return false;
                    ++p_;
                    Space();
                    // As nlohmann's parser: a key met again takes the later value. Not while cutting:
                    // the earlier value may hold queued slots.
                    const size_t keys = obj.size();
                    Json& slot = obj[key_];
                    if (jobs_ && obj.size() == keys) return false;
                    slot = Json();
                    if (!Value(slot, depth + 1)) return false;
                    Space();
                    if (p_ == end_) return false;
                    if (*p_ == ',') {
                        ++p_;
                        Space();
                        continue;
                    }
                    if (*p_ != '}') return false;
                    ++p_;
                    return true;
                }
            }
            case '[': {
                if (depth >= maxDepth_) return false;
                if (jobs_)
                    if (const auto* seps = long_->Find(p_)) return Cut(out, depth, *seps);
                ++p_;
                out = Json::array();
                auto& arr = out.get_ref<Json::array_t&>();
                Space();
                if (p_ < end_ && *p_ == ']') {
                    ++p_;
                    return true;
                }
                for (;;) {
                    arr.emplace_back();
                    if (!Value(arr.back(), depth + 1)) return false;
                    Space();
                    if (p_ == end_) return false;
                    if (*p_ == ',') {
                        ++p_;
                        Space();
                        continue;
                    }
                    if (*p_ != ']') return false;
                    ++p_;
                    return true;
                }
            }
            case '"': {
                std::string s;
                if (!String(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't': out = true; return Literal("true", 4);
            case 'f': out = false; return Literal("false", 5);
            case 'n': out = nullptr; return Literal("null", 4);
            default: return Number(out);
        }
    }

    const char* p_;
    const char* end_;
    int maxDepth_;
    const LongArrays* long_ = nullptr;
    std::vector<Job>* jobs_ = nullptr;
    size_t cutBytes_ = 0;
    std::string key_;
};

// The fast reading of a large text on several threads: this thread reads the text but for the short
// elements of long arrays, which workers read into their slots. False whenever anything is refused
// or unsure, and the caller reads the text on one thread.
bool CutParse(const std::string& text, Json& out, int maxDepth, const JsonSplit& split) {
    std::vector<FastParser::Job> jobs;
    Json value;
    const size_t cut = std::max<size_t>(split.arrayBytes, 1);
    LongArrays arrays;
    if (!arrays.Build(text.data(), text.data() + text.size(), cut, maxDepth)) return false;
    if (!FastParser(text.data(), text.data() + text.size(), maxDepth, &arrays, &jobs, cut).Parse(value)) return false;
    std::atomic<bool> refused{false};
    RunBatch(jobs.size(), [&](size_t k) {
        if (refused.load(std::memory_order_relaxed)) return;
        const FastParser::Job& j = jobs[k];
        if (!FastParser(j.begin, j.end, maxDepth, nullptr, nullptr, 0).Parse(*j.slot, j.depth)) refused = true;
    });
    if (refused) return false;
    if (split.elementsOnWorkers) *split.elementsOnWorkers = jobs.size();
    out = std::move(value);
    return true;
}

// nlohmann's texts read "[json.exception.parse_error.101] parse error at line 3, column 5: <detail>";
// keep the detail, the place is given our own way.
std::string Detail(const std::string& what) {
    std::string d = what;
    if (!d.empty() && d[0] == '[')
        if (auto close = d.find("] "); close != std::string::npos) d = d.substr(close + 2);
    if (d.rfind("parse error", 0) == 0)
        if (auto p = d.find("column "); p != std::string::npos)
            if (auto colon = d.find(": ", p); colon != std::string::npos) d = d.substr(colon + 2);
    return d;
}

// First byte where arrays and objects nest deeper than `maxDepth` (outside strings), or npos.
size_t TooDeepAt(const std::string& text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string::npos;
}

// With `track` off the reader only counts the nesting: keeping the path (a copy of every key) is a
// sixth of the parse, and it is only needed to place a refusal, so a refused text is read again with it.
class Reader {
public:
    Reader(Json& out, int maxDepth, bool track) : dom_(out, false), maxDepth_(maxDepth), track_(track) {}

    bool null() { return Scalar(dom_.null()); }
    bool boolean(bool v) { return Scalar(dom_.boolean(v)); }
    bool number_integer(Json::number_integer_t v) { return Scalar(dom_.number_integer(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return Scalar(dom_.number_unsigned(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return Scalar(dom_.number_float(v, s)); }
    bool string(Json::string_t& v) { return Scalar(dom_.string(v)); }
    bool binary(Json::binary_t& v) { return Scalar(dom_.binary(v)); }
    bool start_object(std::size_t n) { return Open(false) && dom_.start_object(n); }
    bool key(Json::string_t& k) {
        if (track_) {
            path_.back().key = k;
            path_.back().hasKey = true;
        }
        return dom_.key(k);
    }
    bool end_object() { return Close(dom_.end_object()); }
    bool start_array(std::size_t n) { return Open(true) && dom_.start_array(n); }
    bool end_array() { return Close(dom_.end_array()); }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex) {
        failed_ = true;
        // The position is past the token read last; the refusal is placed at the token's start.
        byte_ = position >= token.size() ? position - token.size() : 0;
        detail_ = Detail(ex.what());
        pointer_ = Pointer();
        return false;
    }

    bool tooDeep() const { return tooDeep_; }
    bool failed() const { return failed_; }
    size_t byte() const { return byte_; }
    const std::string& detail() const { return detail_; }
    const std::string& pointer() const { return pointer_; }

private:
    struct Level {
        bool array = false;
        size_t index = 0;
        bool hasKey = false;
        std::string key;
    };

    std::string Pointer() const {
        std::string p;
        for (const Level& l : path_) {
            if (l.array) p += "/" + std::to_string(l.index);
            else if (l.hasKey) p += "/" + JsonPointerToken(l.key);
        }
        return p;
    }
    // A value is complete: the next one in an array has the next index, in an object a key of its own.
    bool Scalar(bool ok) {
        if (track_ && !path_.empty()) {
            if (path_.back().array) ++path_.back().index;
            else path_.back().hasKey = false;
        }
        return ok;
    }
    bool Open(bool array) {
        if (depth_ >= maxDepth_) {
            tooDeep_ = true;
            pointer_ = Pointer();
            return false;
        }
        ++depth_;
        if (track_) path_.push_back(Level{array, 0, false, {}});
        return true;
    }
    bool Close(bool ok) {
        --depth_;
        if (track_) path_.pop_back();
        return Scalar(ok);
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int maxDepth_;
    bool track_;
    int depth_ = 0;
    std::vector<Level> path_;
    bool tooDeep_ = false;
    bool failed_ = false;
    size_t byte_ = 0;
    std::string detail_;
    std::string pointer_;
};

void Preview(const Json& j, std::string& out, size_t limit) {
    if (out.size() > limit) return;
    const auto replace = Json::error_handler_t::replace;
    if (j.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = j.begin(); it != j.end() && out.size() <= limit; ++it) {
            if (!first) out += ',';
            first = false;
            std::string k = it.key().size() > limit ? it.key().substr(0, limit) : it.key();
            out += Json(k).dump(-1, ' ', false, replace) + ":";
            Preview(it.value(), out, limit);
        }
        out += '}';
    } else if (j.is_array()) {
        out += '[';
        bool first = true;
        for (auto it = j.begin(); it != j.end() && out.size() <= limit; ++it) {
            if (!first) out += ',';
            first = false;
            Preview(*it, out, limit);
        }
        out += ']';
    } else if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        out += Json(s.size() > limit ? s.substr(0, limit) : s).dump(-1, ' ', false, replace);
    } else {
        out += j.dump(-1, ' ', false, replace);
    }
}

}  // namespace

std::string JsonTextError::Where() const {
    return "at " + (pointer.empty() ? std::string("/") : pointer) + " (line " + std::to_string(line) + ", column " +
           std::to_string(column) + "): " + detail;
}

void JsonLineColumn(const std::string& text, size_t byte, int& line, int& column) {
    line = 1;
    column = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

bool ParseJsonText(const std::string& text, Json& out, JsonTextError& error, int maxDepth, const JsonSplit& split) {
    if (split.elementsOnWorkers) *split.elementsOnWorkers = 0;
    if (text.size() >= split.textBytes && CutParse(text, out, maxDepth, split)) return true;
    {
        Json value;
        if (FastParser(text, maxDepth).Parse(value)) {
            out = std::move(value);
            return true;
        }
    }
    {
        Json value;
        Reader plain(value, maxDepth, false);
        bool ok = false;
        try {
            ok = Json::sax_parse(text, &plain, Json::input_format_t::json, true, false);
        } catch (const Json::exception&) {
            ok = false;
        }
        if (ok) {
            out = std::move(value);
            return true;
        }
    }
    // Refused: read it again, keeping the path, to say where.
    Json value;
    Reader reader(value, maxDepth, true);
    bool ok = false;
    try {
        ok = Json::sax_parse(text, &reader, Json::input_format_t::json, true, false);
    } catch (const Json::exception& ex) {
        // The reader turns every refusal into a false; this is for anything the library adds later.
        error = JsonTextError{};
        error.detail = Detail(ex.what());
        return false;
    }
    if (ok) {
        out = std::move(value);
        return true;
    }
    error = JsonTextError{};
    size_t byte = 0;
    if (reader.tooDeep()) {
        size_t at = TooDeepAt(text, maxDepth);
        byte = at == std::string::npos ? 0 : at;
        error.pointer = reader.pointer();
        error.detail = "arrays and objects nested deeper than " + std::to_string(maxDepth) + " levels";
    } else {
        // A file that stops short is refused where it stops.
        byte = reader.detail().find("unexpected end of input") != std::string::npos ? text.size() : reader.byte();
        error.pointer = reader.pointer();
        error.detail = reader.failed() ? reader.detail() : "malformed JSON";
    }
    JsonLineColumn(text, byte, error.line, error.column);
    return false;
}

std::string JsonPreview(const Json& value, size_t maxChars) {
    if (maxChars < 4) maxChars = 4;
    std::string out;
    Preview(value, out, maxChars);
    if (out.size() > maxChars) out = out.substr(0, maxChars - 3) + "...";
    return out;
}

std::string JsonPointerToken(const std::string& key) {
    if (key.find_first_of("~/") == std::string::npos) return key;
    std::string out;
    out.reserve(key.size() + 2);
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

}  // namespace engine
