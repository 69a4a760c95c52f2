// Placing a refusal in its file: where a JSON pointer's value starts, as a line and a column.
#include "json_position.h"

#include <string_view>

namespace engine::scene_detail {

namespace {

// Where the value a JSON pointer names starts in the file's text. Only a refusal asks, so the text is
// scanned then, along the pointer's path, skipping everything beside it without building values.
class PointerScan {
public:
    static constexpr size_t kNone = std::string::npos;
    explicit PointerScan(const std::string& text) : t_(text) {}

    // Walks one pointer token at a time, each step moving i to the start of the named value.
    // "/objects/3/name" goes through Member, Element and Member. An empty pointer skips the loop
    // and gives the start of the root value.
    size_t Find(const std::string& pointer) const {
        // Steps over a UTF-8 byte order mark. The returned offset still counts its three bytes, as
        // it indexes the whole text.
        size_t i = t_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        Ws(i);
        size_t pos = pointer.empty() ? kNone : 0;
        while (pos != kNone && i != kNone) {
            size_t next = pointer.find('/', pos + 1);
            // Unescaped only after the split at '/', so a slash written as ~1 stays inside its
            // token. In "/objects/3/name" the first round has pos 0 and next 8, and takes the 7
            // characters "objects".
            std::string tok = Unescape(pointer.substr(pos + 1, next == kNone ? kNone : next - pos - 1));
            pos = next;
            if (i >= t_.size()) return kNone;
            if (t_[i] == '{') i = Member(i, tok);
            else if (t_[i] == '[') i = Element(i, tok);
            else return kNone;
        }
        // kNone is the largest size_t, so this one test covers both a failed step and a position
        // at the end of the text.
        return i < t_.size() ? i : kNone;
    }

private:
    // A single pass, so decoded characters are not decoded again: "a~1b" becomes "a/b" and "~01"
    // becomes "~1". A '~' before anything else is kept.
    static std::string Unescape(const std::string& tok) {
        std::string out;
        for (size_t k = 0; k < tok.size(); ++k) {
            if (tok[k] == '~' && k + 1 < tok.size() && (tok[k + 1] == '0' || tok[k + 1] == '1')) {
                out += tok[k + 1] == '0' ? '~' : '/';
                ++k;
            } else {
                out += tok[k];
            }
        }
        return out;
    }
    void Ws(size_t& i) const {
        while (i < t_.size() && (t_[i] == ' ' || t_[i] == '\t' || t_[i] == '\n' || t_[i] == '\r')) ++i;
    }
    // On a bad digit i has already moved, so a caller that wants to carry on must pass a copy of
    // its position.
    bool Hex4(size_t& i, unsigned& cp) const {
        if (i + 4 > t_.size()) return false;
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            char c = t_[i++];
            cp <<= 4;
            if (c >= '0' && c <= '9') cp |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') cp |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') cp |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        return true;
    }
    // Appends the code point as one to four bytes; 0xE9 becomes C3 A9.
    static void Utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // A string starting at i (on its quote), decoded into `out` when given; i ends past the closing quote.
    bool String(size_t& i, std::string* out) const {
        ++i;
        while (i < t_.size()) {
            char c = t_[i++];
            if (c == '"') return true;
            if (c != '\\') {
                if (out) *out += c;
                continue;
            }
            if (i >= t_.size()) return false;
            char e = t_[i++];
            if (e == 'u') {
                unsigned cp = 0;
                if (!Hex4(i, cp)) return false;
                if (cp >= 0xD800 && cp < 0xDC00 && t_.compare(i, 2, "\\u") == 0) {
                    size_t j = i + 2;
                    unsigned lo = 0;
                    if (Hex4(j, lo) && lo >= 0xDC00 && lo < 0xE000) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        i = j;
                    }
                }
                if (out) Utf8(*out, cp);
                continue;
            }
            // Even when nothing is collected the escape has been stepped over, otherwise an
            // escaped quote would end the string early.
            if (!out) continue;
            switch (e) {
                case 'n': *out += '\n'; break;
                case 't': *out += '\t'; break;
                case 'r': *out += '\r'; break;
                case 'b': *out += '\b'; break;
                case 'f': *out += '\f'; break;
                default: *out += e;  // \" \\ \/
            }
        }
        return false;
    }
    // Moves i past one value.
    bool Skip(size_t& i) const {
        if (i >= t_.size()) return false;
        char c = t_[i];
        if (c == '"') return String(i, nullptr);
        if (c == '{' || c == '[') {
            // One depth counts braces and brackets alike, without checking that the kinds match.
            // Strings are passed whole, so a bracket inside one does not change the depth.
            int depth = 0;
            while (i < t_.size()) {
                char d = t_[i];
                if (d == '"') {
                    if (!String(i, nullptr)) return false;
                    continue;
                }
                ++i;
                if (d == '{' || d == '[') ++depth;
                else if ((d == '}' || d == ']') && --depth == 0) return true;
            }
            return false;
        }
        // A number, true, false or null runs to the next delimiter and its spelling is not
        // checked. An empty run, as when a comma stands where a value should, counts as failure.
        size_t start = i;
        while (i < t_.size() && std::string_view(",}] \t\r\n").find(t_[i]) == std::string_view::npos) ++i;
        return i > start;
    }
    // Scans the object to its closing brace even after a match, since a later duplicate replaces
    // it: for key "a" in {"a":1,"a":2} the result is the offset of the 2. Text that breaks off or
    // is malformed before that brace gives kNone, even with a match in hand.
    size_t Member(size_t i, const std::string& key) const {
        size_t found = kNone;
        ++i;
        for (;;) {
            Ws(i);
            if (i >= t_.size()) return kNone;
            if (t_[i] == '}') return found;
            if (t_[i] != '"') return kNone;
            std::string k;
            if (!String(i, &k)) return kNone;
            Ws(i);
            if (i >= t_.size() || t_[i] != ':') return kNone;
            ++i;
            Ws(i);
            if (k == key) found = i;  // of repeated keys the parser keeps the last
            if (!Skip(i)) return kNone;
            Ws(i);
            if (i < t_.size() && t_[i] == ',') {
                ++i;
                continue;
            }
            return i < t_.size() && t_[i] == '}' ? found : kNone;
        }
    }
    size_t Element(size_t i, const std::string& tok) const {
        // Nine digits at most keep the index within even a 32-bit unsigned long, so stoul cannot
        // throw.
        if (tok.empty() || tok.size() > 9 || tok.find_first_not_of("0123456789") != std::string::npos) return kNone;
        size_t index = std::stoul(tok);
        ++i;
        for (size_t n = 0;; ++n) {
            Ws(i);
            if (i >= t_.size() || t_[i] == ']') return kNone;
            // Returns on reaching the element, so whatever follows it may be malformed. An index
            // past the last element meets ']' and gives kNone.
            if (n == index) return i;
            if (!Skip(i)) return kNone;
            Ws(i);
            if (i >= t_.size() || t_[i] != ',') return kNone;
            ++i;
        }
    }

    // Held by reference, so the text must outlive the scan; FindJsonPointer uses its scanner
    // within a single expression.
    const std::string& t_;
};

}  // namespace

size_t FindJsonPointer(const std::string& text, const std::string& pointer) { return PointerScan(text).Find(pointer); }

void LineColumn(const std::string& text, size_t byte, int& line, int& col) {
    line = 1;
    col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
}

}  // namespace engine::scene_detail
