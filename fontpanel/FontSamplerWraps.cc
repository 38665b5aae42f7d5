// The sampler's own wraps. A line is drawn into the backing pixmap without
// waiting for the server, by a procedure the display defines in the context:
// its outcome (drawn or failed, advance width, box) is kept there, and the
// sampler reads the outcomes of the lines sent so far in one exchange,
// copying them onto the window afterwards.
// Before the toolkit headers, one of which defines Text.
#include "DPSWrapCall.h"

#include "FontSamplerI.h"

using dps::SharedWrap;
using dps::WrapArg;
using dps::WrapCall;

void _FSBStartSampleLines(DPSContext ctx)
{
    enum { SLOTS };
    // SamplerLine (text font size x y) draws a line and keeps its outcome:
    // status, width, left, bottom, right, top; status 0 drawn, 1 failed, 2
    // not tried (a line before it failed), 3 failed as the server gave its
    // glyphs up (the error timeout). The font is tried (its outline
    // box) before anything is painted, so a font that fails leaves no
    // half-drawn sample; should the show itself fail after that, the box it
    // would have covered is painted white again. The width is where the show
    // ends. Above size 200 a white dot at the device origin, as the library's
    // drawing wraps do. Not bound: the server's own font operators stand in
    // for some of these.
    static SharedWrap wrap(
        __func__,
        "$Vorel$DPS$Lib$Dict begin /SamplerLines SLOTS array def /SamplerCount 0 def "
        "/SamplerFailed false def /SamplerLine { $Vorel$DPS$Lib$Dict begin "
        "/SampleY exch def /SampleX exch def /SampleSize exch def /SampleFont exch def /SampleText "
        "exch def "
        "SamplerFailed { 2 0 0 0 0 0 } { "
        "mark { SampleFont SampleSize selectfont SampleText SampleX SampleY SafeBBox } stopped "
        "{ cleartomark $error /errorname get /timeout eq { 3 } { 1 } ifelse 0 0 0 0 0 } "
        "{ mark { SampleX SampleY moveto SampleText show currentpoint pop SampleX sub "
        "SampleSize 200 gt "
        "{ 0 0 itransform moveto /Courier 10 selectfont 1 setgray (.) show } if } stopped "
        "{ cleartomark gsave 1 setgray 4 copy 2 index sub exch 3 index sub exch rectfill grestore "
        "$error /errorname get /timeout eq { 3 } { 1 } ifelse 0 } "
        "{ exch pop 0 exch } ifelse 6 1 roll 6 1 roll 7 -1 roll pop } ifelse } ifelse "
        "5 index dup 1 eq exch 3 eq or { /SamplerFailed true def } if "
        "SamplerCount 6 mul SamplerLines length lt { SamplerLines SamplerCount 6 mul 6 getinterval "
        "astore pop "
        "/SamplerCount SamplerCount 1 add def } { 6 { pop } repeat } ifelse end } def end",
        {{"SLOTS", WrapArg::Int}});
    wrap.call(ctx, [&](WrapCall& call, DPSResultRecord*) {
        call.setInt(SLOTS, FSB_SAMPLE_VALUES * FSB_SAMPLER_PENDING);
        call.send();
    });
}

void _FSBDrawSampleLine(DPSContext ctx, int gstate, const char* text, const char* font, float size,
                        int x, int y)
{
    enum { GSTATE, TEXT, FONT, SIZE, X, Y };
    static SharedWrap wrap(__func__,
                           "GSTATE execuserobject setgstate (TEXT) /FONT SIZE X Y "
                           "$Vorel$DPS$Lib$Dict /SamplerLine get exec",
                           {{"GSTATE", WrapArg::Int},
                            {"TEXT", WrapArg::Text},
                            {"FONT", WrapArg::Text},
                            {"SIZE", WrapArg::Real},
                            {"X", WrapArg::Int},
                            {"Y", WrapArg::Int}});
    // No wait after it: the reading of the outcomes orders the server's
    // painting before what the sampler does with the pixmap.
    int sync = DPSGetWrapSynchronization(ctx);
    DPSSetWrapSynchronization(ctx, 0);
    wrap.call(ctx, [&](WrapCall& call, DPSResultRecord*) {
        call.setInt(GSTATE, gstate);
        call.setReal(SIZE, size);
        call.setInt(X, x);
        call.setInt(Y, y);
        call.addText(TEXT, text);
        call.addText(FONT, font);
        call.sendInOneWrite();
    });
    DPSSetWrapSynchronization(ctx, sync);
}

void _FSBReadSampleLines(DPSContext ctx, int count, float* values)
{
    static SharedWrap wrap(
        __func__,
        "$Vorel$DPS$Lib$Dict begin SamplerLines 0 SamplerCount 6 mul getinterval "
        "0 printobject /SamplerCount 0 def /SamplerFailed false def end 0 1 printobject flush");
    // What does not come stays "not tried".
    for (int i = 0; i < count; i++)
        values[i * FSB_SAMPLE_VALUES] = 2;
    wrap.call(ctx, [&](WrapCall& call, DPSResultRecord* table) {
        dps::setResult(&table[0], DPSTypeFloat, values, count * FSB_SAMPLE_VALUES);
        call.ask(table, 1);
    });
}
