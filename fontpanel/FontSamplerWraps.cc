// The sampler's own wrap: one line drawn into the backing pixmap and
// measured in a single exchange with the server, the window copied from the
// pixmap afterwards.
// Before the toolkit headers, one of which defines Text.
#include "DPSWrapCall.h"

#include "FontSamplerI.h"

using dps::SharedWrap;
using dps::WrapArg;
using dps::WrapCall;

void _FSBDrawSampleLine(DPSContext ctx, int gstate, const char* text, const char* font, float size, int x, int y,
                        int* failed, float* width, float* left, float* bottom, float* right, float* top)
{
    enum { GSTATE, TEXT, FONT, SIZE, X, Y };
    // The font is tried (width, outline box) before anything is painted, so
    // a font that fails leaves no half-drawn sample; should the show itself
    // fail after that, the box it would have covered is painted white again.
    // Above size 200 a white dot at the device origin, as the library's
    // drawing wraps do.
    static SharedWrap wrap(
        __func__,
        "GSTATE execuserobject setgstate "
        "mark { /FONT SIZE selectfont (TEXT) stringwidth pop "
        "(TEXT) X Y $Vorel$DPS$Lib$Dict /SafeBBox get exec } stopped "
        "{ cleartomark true 0 0 0 0 0 } "
        "{ mark { X Y moveto (TEXT) show "
        "SIZE 200 gt { 0 0 itransform moveto /Courier 10 selectfont 1 setgray (.) show } if } stopped "
        "{ cleartomark gsave 1 setgray 4 copy 2 index sub exch 3 index sub exch rectfill grestore true } "
        "{ pop false } ifelse 6 1 roll 7 -1 roll pop } ifelse "
        "5 printobject 4 printobject 3 printobject 2 printobject 1 printobject 0 printobject "
        "0 6 printobject flush",
        {{"GSTATE", WrapArg::Int},
         {"TEXT", WrapArg::Text},
         {"FONT", WrapArg::Text},
         {"SIZE", WrapArg::Real},
         {"X", WrapArg::Int},
         {"Y", WrapArg::Int}});
    float results[5] = {0, 0, 0, 0, 0};
    *failed = 1;
    wrap.call(ctx, [&](WrapCall& call, DPSResultRecord*) {
        call.setInt(GSTATE, gstate);
        call.setReal(SIZE, size);
        call.setInt(X, x);
        call.setInt(Y, y);
        for (int i = 0; i < 3; i++)
            call.addText(TEXT, text);
        call.addText(FONT, font);
        DPSResultRecord table[6];
        dps::setResult(&table[0], DPSTypeBoolean, failed);
        for (int i = 0; i < 5; i++)
            dps::setResult(&table[i + 1], DPSTypeFloat, &results[i]);
        call.ask(table, 6);
    });
    *width = results[0];
    *left = results[1];
    *bottom = results[2];
    *right = results[3];
    *top = results[4];
}
