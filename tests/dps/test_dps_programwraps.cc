// A program's own wraps, built with the library's public wrap kit alone (this
// test sees only dps/include): what each call sends, as a text context
// renders it, is the wrap's PostScript with that call's arguments.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "DPSFontDownload.h"
#include "DPSWrapCall.h"

namespace {

using dps::WrapArg;
using dps::WrapCall;

std::string rendered;

void collect(DPSContext, const char *buf, unsigned int count)
{
    rendered.append(buf, count);
}

// Blanks and line ends as the text context lays them out do not matter.
std::string words(const std::string &text)
{
    std::istringstream in(text);
    std::string word, out;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// What the context sends ahead of a wrap's first call: its new user names,
// numbered on from the last one defined.
std::string definitions(int first, std::initializer_list<const char *> names)
{
    std::string out;
    for (const char *name : names)
        out += std::to_string(first++) + " /" + name + " defineusername ";
    return out;
}

// A wrap that draws a string at a point, each call on its own copy.
void showAt(DPSContext ctx, double x, double y, const char *text, int flag)
{
    static const dps::WrapTemplate t(
        "mark { gsave X Y moveto (TEXT) show grestore } stopped FLAG cleartomark",
        {{"X", WrapArg::Real}, {"Y", WrapArg::Real}, {"TEXT", WrapArg::Text},
         {"FLAG", WrapArg::Bool}});
    unsigned char copy[dps::WRAP_COPY_BYTES];
    WrapCall call(ctx, t, copy, sizeof copy);
    call.setReal(0, x);
    call.setReal(1, y);
    call.addText(2, text);
    call.setBool(3, flag);
    call.send();
}

// A wrap with a user name (selectsize) and a name argument, patched in place.
void showGlyph(DPSContext ctx, const char *glyph, int size)
{
    static dps::SharedWrap wrap("showGlyph", "SIZE selectsize /GLYPH glyphshow",
                                {{"SIZE", WrapArg::Int}, {"GLYPH", WrapArg::Text}});
    wrap.call(ctx, [&](WrapCall &call, DPSResultRecord *) {
        call.setInt(0, size);
        call.addText(1, glyph);
        call.send();
    });
}

// A wrap that defines the font download procedure in a dictionary of its own.
void defineDownload(DPSContext ctx)
{
    static const std::string text = std::string("userdict /ProgramDict 20 dict put "
                                                 "ProgramDict /DownloadPS { ") +
                                     dps::downloadProcedure + " } bind put";
    static dps::WrapTemplate t(text.c_str());
    WrapCall call(ctx, t);
    call.send();
}

TEST(ProgramWraps, SendTheirPostScriptWithEachCallsArguments)
{
    DPSContext ctx = DPSCreateTextContext(collect, DPSDefaultErrorProc);
    ASSERT_NE(ctx, nullptr);
    struct Case {
        const char *what;
        std::function<void()> call;
        std::string postscript;
    } cases[] = {
        {"reals, a string with parentheses and a true flag",
         [&] { showAt(ctx, 4.0, 36.5, "Hi (there)", 1); },
         "mark { gsave 4 36.5 moveto (Hi \\(there\\)) show grestore } stopped true cleartomark"},
        {"another call, another copy: a false flag",
         [&] { showAt(ctx, -2.25, 0, "", 0); },
         "mark { gsave -2.25 0 moveto () show grestore } stopped false cleartomark"},
        // The user name is defined ahead of the wrap's first call only.
        {"a user name and a literal name", [&] { showGlyph(ctx, "ampersand", 36); },
         definitions(0, {"selectsize"}) + "36 selectsize /ampersand glyphshow"},
        {"the shared template patched again", [&] { showGlyph(ctx, "one", 9); },
         "9 selectsize /one glyphshow"},
        {"the download procedure",
         [&] { defineDownload(ctx); },
         definitions(1, {"ProgramDict", "DownloadPS", "$Vorel$DPS$Lib$Dict", "downloadSuccess",
                         "dictStackSize", "stackSize"}) +
             "userdict /ProgramDict 20 dict put ProgramDict /DownloadPS { " +
             dps::downloadProcedure + " } bind put"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rendered.clear();
        c.call();
        DPSFlushContext(ctx);
        EXPECT_EQ(words(rendered), words(c.postscript));
    }
    DPSDestroyContext(ctx);
}

} // namespace
