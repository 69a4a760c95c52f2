// Reading JSON text from data files (scenes, prefabs, the build list, scripts) without trusting it:
// every way the text can be refused becomes one error with the JSON pointer, line and column, the
// nesting is capped before anything recurses over the value, and values are shown shortened.
#pragma once

#include <cstddef>
#include <string>

#include "engine/reflect/reflect.h"

namespace engine {

// Deeper than any file the game writes (a level nests objects a few levels deep, each level two JSON
// levels), shallow enough that code walking a value recursively stays far from the stack's end.
inline constexpr int kJsonMaxDepth = 128;

struct JsonTextError {
    std::string pointer;  // of the value being read when the text was refused ("" for the top)
    int line = 1;         // 1-based; the column counts bytes
    int column = 1;
    std::string detail;  // "syntax error while parsing value - invalid literal", "number overflow parsing '1e400'"
    // "at /objects/0/name (line 3, column 12): <detail>"
    std::string Where() const;
};

// A text this long (a level's scene) is a large one: read on several threads, and its prefabs looked
// for beside the reading.
inline constexpr size_t kLargeJsonText = size_t(1) << 20;

// Large texts (a level's scene) are read on several threads: in a text of at least `textBytes`, each
// array spanning at least `arrayBytes` is cut into its elements, the shorter ones read on worker
// threads and the longer ones in place (their own arrays cut again). Whatever the outcome, it is the
// one a reading on one thread gives, refusals included.
struct JsonSplit {
    size_t textBytes = kLargeJsonText;
    size_t arrayBytes = size_t(16) << 10;
    size_t* elementsOnWorkers = nullptr;  // when set: how many elements workers read (0: none)
};

// Parses `text` into `out`. False with `error` set when the text is malformed, holds a number outside
// the range of a double, or nests arrays and objects deeper than `maxDepth`.
bool ParseJsonText(const std::string& text, Json& out, JsonTextError& error, int maxDepth = kJsonMaxDepth,
                   const JsonSplit& split = {});

// A key written as one token of a JSON pointer ("~" as "~0", "/" as "~1").
std::string JsonPointerToken(const std::string& key);

// The value's text cut to at most `maxChars` characters ("..." at the end when cut). Only about
// `maxChars` of it is ever built, and bytes that are not UTF-8 show as U+FFFD.
std::string JsonPreview(const Json& value, size_t maxChars = 60);

// 1-based line and column (in bytes) of a byte offset.
void JsonLineColumn(const std::string& text, size_t byte, int& line, int& column);

}  // namespace engine
