// fsbdemo: the font selection box on this machine's fonts. The fonts the
// Display PostScript agent draws (the URW fonts) come from the server; the
// renamed "Vorel Sans" faces come from the PostScript resource directory the
// build makes beside this program, and are downloaded when previewed.
//
//   fsbdemo [-psres DIRECTORY] [toolkit options]
//
// OK prints the chosen font on standard output and ends the program; Cancel
// ends it.
#include "FontSelectionBox.h"
#include "FontSelectionBoxResources.h"
#include "XDPSShare.h"

#include <X11/Shell.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char* const demoResources[] = {
    "FSBDemo.title: Font Selection Box",
    "FSBDemo.iconName: Fonts",
    nullptr,
};

void okCallback(Widget, XtPointer, XtPointer callData)
{
    auto* rec = static_cast<FSBCallbackRec*>(callData);
    printf("%s %g\n", rec->name ? rec->name : "(none)", static_cast<double>(rec->size));
    fflush(stdout);
    exit(0);
}

void cancelCallback(Widget, XtPointer, XtPointer)
{
    exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* psres = FSB_DEMO_PSRES;
    std::vector<char*> args;
    for (int i = 0; i < argc; i++) {
        if (i > 0 && !strcmp(argv[i], "-psres") && i + 1 < argc) {
            psres = argv[++i];
            continue;
        }
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    std::vector<String> fallback;
    for (const char* const* line = demoResources; *line; line++)
        fallback.push_back(const_cast<String>(*line));
    for (const char* const* line = fontSelectionBoxResourceLines; *line; line++)
        fallback.push_back(const_cast<String>(*line));
    fallback.push_back(nullptr);

    XtAppContext app;
    Widget top = XtOpenApplication(&app, "FSBDemo", nullptr, 0, &count, args.data(),
                                   fallback.data(), applicationShellWidgetClass, nullptr, 0);
    if (!XDPSAvailableToProgram(XtDisplay(top)))
        fprintf(stderr,
                "fsbdemo: no Display PostScript on this display: the box shows no previews\n");

    Widget box = XtVaCreateManagedWidget("fontPanel", fontSelectionBoxWidgetClass, top,
                                         XtNresourcePathOverride, psres, XtNfontName,
                                         "NimbusRoman-Regular", nullptr);
    XtAddCallback(box, XtNokCallback, okCallback, nullptr);
    XtAddCallback(box, XtNcancelCallback, cancelCallback, nullptr);
    XtRealizeWidget(top);
    XtAppMainLoop(app);
    return 0;
}
