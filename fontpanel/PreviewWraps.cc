// The preview wraps: one line of PostScript and one call each, their
// templates shared by all calls and patched in place.
#include "PreviewWraps.h"

#include <string>

#include "DPSFontDownload.h"
#include "DPSWrapCall.h"

using dps::SharedWrap;
using dps::WrapArg;
using dps::WrapCall;

namespace {

const WrapArg Real = WrapArg::Real;
const WrapArg Int = WrapArg::Int;
const WrapArg Bool = WrapArg::Bool;
const WrapArg Text = WrapArg::Text;

// "/NAME glyphshow" once for every glyph of a row.
std::string glyphRow()
{
    // The leading space keeps the first piece apart from the word before it in the template.
    // RenderGlyphs must add as many names as there are pieces here.
    std::string row;
    for (int i = 0; i < PREVIEW_GLYPH_COUNT; i++)
        row += " /NAME glyphshow";
    return row;
}

} // namespace

// Draws in the context's current font, so CreateFont has to come first. An error while drawing is
// caught by stopped; cleartomark then drops everything above the mark, including the result of
// stopped and FLAG.
void RenderString(float x, float y, const char* text, int flag)
{
    // These values index the slot table below, so both must keep the same order.
    enum { X, Y, TEXT, FLAG };
    static SharedWrap wrap(
        __func__, "mark { gsave X Y moveto (TEXT) show grestore } stopped FLAG cleartomark",
        {{"X", Real}, {"Y", Real}, {"TEXT", Text}, {"FLAG", Bool}});
    wrap.call(DPSGetCurrentContext(), [&](WrapCall& call, DPSResultRecord*) {
        call.setReal(X, x);
        call.setReal(Y, y);
        call.addText(TEXT, text);
        call.setBool(FLAG, flag);
        call.send();
    });
}

// Unlike show, glyphshow picks the glyph by its name, so glyphs that the font's encoding leaves
// out can be drawn too.
void RenderGlyph(float x, float y, const char* glyphName, int flag)
{
    enum { X, Y, NAME, FLAG };
    static SharedWrap wrap(
        __func__, "mark { gsave X Y moveto /NAME glyphshow grestore } stopped FLAG cleartomark",
        {{"X", Real}, {"Y", Real}, {"NAME", Text}, {"FLAG", Bool}});
    wrap.call(DPSGetCurrentContext(), [&](WrapCall& call, DPSResultRecord*) {
        call.setReal(X, x);
        call.setReal(Y, y);
        call.addText(NAME, glyphName);
        call.setBool(FLAG, flag);
        call.send();
    });
}

// One moveto serves the whole row, since glyphshow moves the current point on by the glyph's
// width. The row shares one stopped, so an error in one glyph also drops those after it.
void RenderGlyphs(float x, float y, const char* const glyphNames[PREVIEW_GLYPH_COUNT], int flag)
{
    enum { X, Y, NAME, FLAG };
    static SharedWrap wrap(
        __func__, ("mark { X Y moveto" + glyphRow() + " } stopped FLAG cleartomark").c_str(),
        {{"X", Real}, {"Y", Real}, {"NAME", Text}, {"FLAG", Bool}});
    wrap.call(DPSGetCurrentContext(), [&](WrapCall& call, DPSResultRecord*) {
        call.setReal(X, x);
        call.setReal(Y, y);
        // The template has one /NAME for each pass of this loop, so glyphNames must hold
        // PREVIEW_GLYPH_COUNT names.
        for (int i = 0; i < PREVIEW_GLYPH_COUNT; i++)
            call.addText(NAME, glyphNames[i]);
        call.setBool(FLAG, flag);
        call.send();
    });
}

// Defines the procedure in a dictionary of its own within userdict, so it must run in a context
// before PostScript there calls DownloadPS. Calling it again puts a new dictionary in place of the
// old.
void DownloadPS(void)
{
    static SharedWrap wrap(__func__, (std::string("userdict /$Vorel$DPS$Lib$Dict 20 dict put "
                                                  "$Vorel$DPS$Lib$Dict /DownloadPS { ") +
                                      dps::downloadProcedure + " } bind put")
                                         .c_str());
    wrap.call(DPSGetCurrentContext(), [](WrapCall& call, DPSResultRecord*) { call.send(); });
}

// Sets the current font of the context, which the Render calls then draw with. There is no stopped
// here, so a PostScript error goes to the context's error handling.
void CreateFont(int size, const char* fontName)
{
    enum { SIZE, NAME };
    static SharedWrap wrap(__func__, "/NAME findfont SIZE scalefont setfont",
                           {{"SIZE", Int}, {"NAME", Text}});
    wrap.call(DPSGetCurrentContext(), [&](WrapCall& call, DPSResultRecord*) {
        call.setInt(SIZE, size);
        call.addText(NAME, fontName);
        call.send();
    });
}

// Does the drawing of RenderString without mark and stopped, so an error in show is reported
// through the context instead of being dropped.
void RenderStringUnguarded(float x, float y, const char* text)
{
    enum { X, Y, TEXT };
    static SharedWrap wrap(__func__, "gsave X Y moveto (TEXT) show grestore",
                           {{"X", Real}, {"Y", Real}, {"TEXT", Text}});
    wrap.call(DPSGetCurrentContext(), [&](WrapCall& call, DPSResultRecord*) {
        call.setReal(X, x);
        call.setReal(Y, y);
        call.addText(TEXT, text);
        call.send();
    });
}
