// korvane-rail: parse the flags, then run.
#include <cstdio>

#include "app/app.h"

// Parses argv into options for RunApp; bad flags print the usage to stderr and exit 2, --help
// prints it to stdout.
int main(int argc, char** argv) {
    AppOptions o;
    std::string error;
    if (!ParseOptions(argc, argv, o, error)) {
        std::fprintf(stderr, "korvane-rail: %s\n\n%s", error.c_str(), Usage().c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    return RunApp(o);
}
