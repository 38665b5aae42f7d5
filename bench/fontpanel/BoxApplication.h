// The font panels' benchmarks as Xt applications: the toolkit opened on the
// benchmark's server with the box's resource file as fallback resources.
#ifndef BENCH_FONTPANEL_BOXAPPLICATION_H
#define BENCH_FONTPANEL_BOXAPPLICATION_H

#include "FontSelectionBoxResources.h"

#include <X11/Intrinsic.h>
#include <X11/Shell.h>

#include <cstring>
#include <vector>

namespace bench {

// The application's top-level shell; name is the program's, className its
// resource class.
inline Widget OpenBoxApplication(const char* name, const char* className, XtAppContext* app)
{
    static std::vector<char> program;
    program.assign(name, name + std::strlen(name) + 1);
    static char* argv[] = {program.data(), nullptr};
    int argc = 1;
    static std::vector<String> fallback;
    fallback.clear();
    for (const char* const* line = fontSelectionBoxResourceLines; *line; line++)
        fallback.push_back(const_cast<String>(*line));
    fallback.push_back(nullptr);
    return XtOpenApplication(app, className, nullptr, 0, &argc, argv, fallback.data(),
                             applicationShellWidgetClass, nullptr, 0);
}

}  // namespace bench

#endif
