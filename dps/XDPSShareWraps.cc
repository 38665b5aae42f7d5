// The PostScript of the context-sharing operations, each a shared template.
#include "DPSOpWraps.h"
#include "XDPSShareWraps.h"

using dps::SharedWrap;
using dps::WrapArg;
using dps::WrapCall;

namespace {

// Each function keeps a static template, built on its first call, and sends it to the given
// context with that call's arguments in place of the capitalised names. _DPSSInstallDPSlibDict has
// to run in a context's VM before _DPSSSetContextParameters, which opens that dictionary. The
// graphics state functions work through user object indices: capture defines the object, and
// update and restore expect it to exist.
const WrapArg Int = WrapArg::Int;
const WrapArg Flag = WrapArg::Bool;

} // namespace

// The colour information array holds the gray max, multiplier and base at
// 0 to 2, the red, green and blue maxima and multipliers at 3 to 8, the RGB
// base at 9 and the colormap at 10; a new drawable's origin is (0, height).
void _DPSSSetContextParameters(DPSContext ctx, int gcID, int drawable, int height, int colormap,
                               int rgbBase, int redMax, int redMult, int greenMax,
                               int greenMult, int blueMax, int blueMult, int grayBase,
                               int grayMax, int grayMult, int screenDepth, int drawableHeight,
                               int rgbMap, int grayMap)
{
    // Positions of the flags in the argument list below: the fourteen integers take 0 to 13, so
    // the flags take 14 to 17.
    enum { FLAG1 = 14, FLAG2, FLAG4, FLAG8 };
    // With colorinfo stored, the stack holds gc, drawable, x, y. FLAG1 rolls gc to the top, swaps
    // it for GCID and rolls that back to the bottom. FLAG2 drops x and y, pushes 0 and HEIGHT, and
    // replaces the drawable beneath them, leaving gc, DRAWABLE, 0, HEIGHT. Parts whose flag is
    // false keep their current values, and colorinfo goes back on top for the final operator.
    static SharedWrap wrap(
        __func__,
        "$Vorel$DPS$Lib$Dict begin currentXgcdrawablecolor /colorinfo exch def "
        "FLAG1 { 4 -1 roll pop GCID 4 1 roll } if "
        "FLAG2 { pop pop 0 HEIGHT 3 -1 roll pop DRAWABLE 3 1 roll } if "
        "FLAG4 { colorinfo 3 REDMAX put colorinfo 4 REDMULT put colorinfo 5 GREENMAX put "
        "colorinfo 6 GREENMULT put colorinfo 7 BLUEMAX put colorinfo 8 BLUEMULT put "
        "colorinfo 9 RGBBASE put colorinfo 10 COLORMAP put } if "
        "FLAG8 { colorinfo 0 GRAYMAX put colorinfo 1 GRAYMULT put colorinfo 2 GRAYBASE put "
        "colorinfo 10 COLORMAP put } if "
        "colorinfo setXgcdrawablecolor end",
        {{"GCID", Int},      {"DRAWABLE", Int},  {"HEIGHT", Int},    {"COLORMAP", Int},
         {"RGBBASE", Int},   {"REDMAX", Int},    {"REDMULT", Int},   {"GREENMAX", Int},
         {"GREENMULT", Int}, {"BLUEMAX", Int},   {"BLUEMULT", Int},  {"GRAYBASE", Int},
         {"GRAYMAX", Int},   {"GRAYMULT", Int},  {"FLAG1", Flag},    {"FLAG2", Flag},
         {"FLAG4", Flag},    {"FLAG8", Flag}});
    wrap.call(ctx, [&](WrapCall &call, DPSResultRecord *) {
        // Must follow the order of the argument list above, since each value is set by position.
        const int values[] = {gcID,      drawable, height,   colormap, rgbBase,
                              redMax,    redMult,  greenMax, greenMult, blueMax,
                              blueMult,  grayBase, grayMax,  grayMult};
        for (size_t arg = 0; arg < sizeof values / sizeof values[0]; arg++)
            call.setInt(arg, values[arg]);
        // The last four parameters are used as switches, not quantities: screenDepth decides
        // whether gcID is installed, and drawableHeight whether drawable and height are.
        call.setBool(FLAG1, screenDepth);
        call.setBool(FLAG2, drawableHeight);
        call.setBool(FLAG4, rgbMap);
        call.setBool(FLAG8, grayMap);
        call.send();
    });
}

void _DPSSSetContextDrawable(DPSContext ctx, int drawable, int height)
{
    // The three pops remove y, x and the old drawable, so the current GC stays at the bottom and
    // is set again unchanged.
    static SharedWrap wrap(__func__,
                           "currentXgcdrawable pop pop pop DRAWABLE 0 HEIGHT setXgcdrawable",
                           {{"DRAWABLE", Int}, {"HEIGHT", Int}});
    dps::sendInts(ctx, wrap, drawable, height);
}

void _DPSSInstallDPSlibDict(DPSContext ctx)
{
    // Running this again puts a new, empty dictionary in place of the old one, and entries stored
    // there are lost.
    static SharedWrap wrap(__func__, "userdict /$Vorel$DPS$Lib$Dict 20 dict put");
    dps::sendAlone(ctx, wrap);
}

void _DPSSCaptureGState(DPSContext ctx, int index)
{
    // gstate pushes a new object holding a copy of the current graphics state, which is then
    // defined under INDEX.
    static SharedWrap wrap(__func__, "INDEX gstate defineuserobject", {{"INDEX", Int}});
    dps::sendInts(ctx, wrap, index);
}

void _DPSSUpdateGState(DPSContext ctx, int index)
{
    // currentgstate overwrites the stored object with the current state and leaves it on the
    // stack, hence the pop.
    static SharedWrap wrap(__func__, "INDEX execuserobject currentgstate pop", {{"INDEX", Int}});
    dps::sendInts(ctx, wrap, index);
}

void _DPSSRestoreGState(DPSContext ctx, int index)
{
    static SharedWrap wrap(__func__, "INDEX execuserobject setgstate", {{"INDEX", Int}});
    dps::sendInts(ctx, wrap, index);
}

void _DPSSDefineUserObject(DPSContext ctx, int index)
{
    // The object to define must already be on top of the context's operand stack; exch puts the
    // index beneath it, as defineuserobject requires.
    static SharedWrap wrap(__func__, "INDEX exch defineuserobject", {{"INDEX", Int}});
    dps::sendInts(ctx, wrap, index);
}

void _DPSSUndefineUserObject(DPSContext ctx, int index)
{
    static SharedWrap wrap(__func__, "INDEX undefineuserobject", {{"INDEX", Int}});
    dps::sendInts(ctx, wrap, index);
}
