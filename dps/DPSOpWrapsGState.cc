// Graphics-state operator wraps, carried by both programs.
#include "DPSOpWraps.h"

using dps::SharedWrap;
using dps::WrapArg;
using dps::WrapCall;

// --- The operator alone -----------------------------------------------------

void DPScurrentdash(DPSContext ctx)
{
    // The wrap is static, so the first call builds it and later calls use it again, whatever
    // context they pass. __func__ has to be read inside the function itself, because it gives the
    // wrap its name, here DPScurrentdash.
    static SharedWrap wrap(__func__, "currentdash");
    dps::sendAlone(ctx, wrap);
}

void DPScurrenthalftone(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "currenthalftone");
    dps::sendAlone(ctx, wrap);
}

// A matrix must already be on the operand stack. The interpreter fills it with the current
// transformation and leaves it there, so nothing comes back to the client.
void DPScurrentmatrix(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "currentmatrix");
    dps::sendAlone(ctx, wrap);
}

// Leaves three values on the operand stack, the same three that DPSsetscreen takes, so a screen
// can be kept and put back without passing through the client.
void DPScurrentscreen(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "currentscreen");
    dps::sendAlone(ctx, wrap);
}

void DPScurrenttransfer(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "currenttransfer");
    dps::sendAlone(ctx, wrap);
}

void DPSdefaultmatrix(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "defaultmatrix");
    dps::sendAlone(ctx, wrap);
}

void DPSgrestore(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "grestore");
    dps::sendAlone(ctx, wrap);
}

// Goes back past every unmatched gsave in one step, to the bottom graphics state or to the one
// stored by the last save, where DPSgrestore undoes a single gsave.
void DPSgrestoreall(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "grestoreall");
    dps::sendAlone(ctx, wrap);
}

void DPSgsave(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "gsave");
    dps::sendAlone(ctx, wrap);
}

// Leaves a new graphics state object on the operand stack. DPScurrentgstate and DPSsetgstate reach
// such an object by number, so it must be defined as a user object before they can use it.
void DPSgstate(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "gstate");
    dps::sendAlone(ctx, wrap);
}

void DPSinitgraphics(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "initgraphics");
    dps::sendAlone(ctx, wrap);
}

void DPSinitmatrix(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "initmatrix");
    dps::sendAlone(ctx, wrap);
}

void DPSsethalftone(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "sethalftone");
    dps::sendAlone(ctx, wrap);
}

// Takes the matrix from the operand stack, unlike DPSconcat, which carries its six numbers along.
void DPSsetmatrix(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "setmatrix");
    dps::sendAlone(ctx, wrap);
}

void DPSsetscreen(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "setscreen");
    dps::sendAlone(ctx, wrap);
}

// The transfer procedure must be on the operand stack before this runs; the client has no argument
// to give it.
void DPSsettransfer(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "settransfer");
    dps::sendAlone(ctx, wrap);
}

// --- Numbers in ---------------------------------------------------------------

void DPSrotate(DPSContext ctx, double angle)
{
    // ANGLE in the text marks where the number goes, and the list gives its kind. An angle of 30
    // therefore runs as 30.0 rotate.
    static SharedWrap wrap(__func__, "ANGLE rotate", {{"ANGLE", WrapArg::Real}});
    dps::sendReals(ctx, wrap, angle);
}

void DPSsetflat(DPSContext ctx, double flatness)
{
    static SharedWrap wrap(__func__, "FLATNESS setflat", {{"FLATNESS", WrapArg::Real}});
    dps::sendReals(ctx, wrap, flatness);
}

void DPSsetgray(DPSContext ctx, double gray)
{
    static SharedWrap wrap(__func__, "GRAY setgray", {{"GRAY", WrapArg::Real}});
    dps::sendReals(ctx, wrap, gray);
}

void DPSsetlinewidth(DPSContext ctx, double width)
{
    static SharedWrap wrap(__func__, "WIDTH setlinewidth", {{"WIDTH", WrapArg::Real}});
    dps::sendReals(ctx, wrap, width);
}

void DPSsetmiterlimit(DPSContext ctx, double limit)
{
    static SharedWrap wrap(__func__, "LIMIT setmiterlimit", {{"LIMIT", WrapArg::Real}});
    dps::sendReals(ctx, wrap, limit);
}

void DPSconcat(DPSContext ctx, const float m[6])
{
    // The brackets are part of the program text, so the six floats arrive as one matrix operand
    // and not as six numbers.
    static SharedWrap wrap(__func__, "[M] concat", {{"M", WrapArg::Array}});
    wrap.call(ctx, [&](WrapCall &call, DPSResultRecord *) {
        // The count is fixed at 6 and nothing measures m, so the caller must supply all six
        // floats.
        call.setArray(0, DPSTypeFloat, m, 6);
        call.send();
    });
}

void DPSsetdash(DPSContext ctx, const float pat[], int size, double offset)
{
    static SharedWrap wrap(__func__, "[PATTERN] OFFSET setdash",
                           {{"PATTERN", WrapArg::Array}, {"OFFSET", WrapArg::Real}});
    wrap.call(ctx, [&](WrapCall &call, DPSResultRecord *) {
        // A negative size counts as 0. Converted directly, -1 would become 4294967295 elements. An
        // empty pattern gives a solid line.
        call.setArray(0, DPSTypeFloat, pat, size > 0 ? unsigned(size) : 0);
        // Index 1 is OFFSET, the second entry of the argument list; the indices follow the list's
        // order.
        call.setReal(1, offset);
        call.send();
    });
}

void DPSscale(DPSContext ctx, double x, double y)
{
    // Values are passed in the order of the list, so x = 2 and y = 3 run as 2.0 3.0 scale.
    static SharedWrap wrap(__func__, "X Y scale", {{"X", WrapArg::Real}, {"Y", WrapArg::Real}});
    dps::sendReals(ctx, wrap, x, y);
}

void DPStranslate(DPSContext ctx, double x, double y)
{
    static SharedWrap wrap(__func__, "X Y translate", {{"X", WrapArg::Real}, {"Y", WrapArg::Real}});
    dps::sendReals(ctx, wrap, x, y);
}

void DPSsethalftonephase(DPSContext ctx, double x, double y)
{
    // The operator wants integers but the arguments travel as reals, so each gets a cvi, which
    // cuts toward zero: 2.7 becomes 2 and -2.7 becomes -2.
    static SharedWrap wrap(__func__, "X cvi Y cvi sethalftonephase",
                           {{"X", WrapArg::Real}, {"Y", WrapArg::Real}});
    dps::sendReals(ctx, wrap, x, y);
}

void DPSsethsbcolor(DPSContext ctx, double h, double s, double b)
{
    static SharedWrap wrap(__func__, "H S B sethsbcolor",
                           {{"H", WrapArg::Real}, {"S", WrapArg::Real}, {"B", WrapArg::Real}});
    dps::sendReals(ctx, wrap, h, s, b);
}

void DPSsetrgbcolor(DPSContext ctx, double r, double g, double b)
{
    static SharedWrap wrap(__func__, "R G B setrgbcolor",
                           {{"R", WrapArg::Real}, {"G", WrapArg::Real}, {"B", WrapArg::Real}});
    dps::sendReals(ctx, wrap, r, g, b);
}

void DPSsetlinecap(DPSContext ctx, int cap)
{
    // The value is sent unchecked. One that the operator does not accept shows up as a PostScript
    // error from the interpreter.
    static SharedWrap wrap(__func__, "CAP setlinecap", {{"CAP", WrapArg::Int}});
    dps::sendInts(ctx, wrap, cap);
}

void DPSsetlinejoin(DPSContext ctx, int join)
{
    static SharedWrap wrap(__func__, "JOIN setlinejoin", {{"JOIN", WrapArg::Int}});
    dps::sendInts(ctx, wrap, join);
}

void DPSsetstrokeadjust(DPSContext ctx, int adjust)
{
    // The operator takes a boolean and would refuse a number, so the int is declared as Bool here.
    static SharedWrap wrap(__func__, "ADJUST setstrokeadjust", {{"ADJUST", WrapArg::Bool}});
    dps::sendBool(ctx, wrap, adjust);
}

// gst is a user object index. Executing that object puts the graphics state object on the stack,
// where currentgstate copies the current state into it. The object stays on the operand stack
// afterwards.
void DPScurrentgstate(DPSContext ctx, int gst)
{
    static SharedWrap wrap(__func__, "GST execuserobject currentgstate", {{"GST", WrapArg::Int}});
    dps::sendInts(ctx, wrap, gst);
}

// Looks the object up in the same way as DPScurrentgstate, but setgstate consumes it, so nothing
// is left on the stack.
void DPSsetgstate(DPSContext ctx, int gst)
{
    static SharedWrap wrap(__func__, "GST execuserobject setgstate", {{"GST", WrapArg::Int}});
    dps::sendInts(ctx, wrap, gst);
}

// --- Values out: each result is printed with its tag, the last first -----------

void DPScurrentflat(DPSContext ctx, float *flatness)
{
    // The value goes out with tag 0, its index in the result table. The extra 0 goes out with tag
    // 1, the table's length, which marks the end of the results. The flush is needed because the
    // client is waiting for output that could otherwise stay buffered.
    static SharedWrap wrap(__func__, "currentflat 0 printobject 0 1 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeFloat, flatness);
}

void DPScurrentgray(DPSContext ctx, float *gray)
{
    static SharedWrap wrap(__func__, "currentgray 0 printobject 0 1 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeFloat, gray);
}

void DPScurrentlinewidth(DPSContext ctx, float *width)
{
    static SharedWrap wrap(__func__, "currentlinewidth 0 printobject 0 1 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeFloat, width);
}

void DPScurrentmiterlimit(DPSContext ctx, float *limit)
{
    static SharedWrap wrap(__func__, "currentmiterlimit 0 printobject 0 1 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeFloat, limit);
}

void DPScurrentlinecap(DPSContext ctx, int *cap)
{
    // The result type has to match the pointer: DPSTypeInt makes the reader store a 32-bit integer
    // at cap.
    static SharedWrap wrap(__func__, "currentlinecap 0 printobject 0 1 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeInt, cap);
}

void DPScurrentlinejoin(DPSContext ctx, int *join)
{
    static SharedWrap wrap(__func__, "currentlinejoin 0 printobject 0 1 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeInt, join);
}

// y is on top of the stack, so it is printed first, with tag 1, and x follows with tag 0. Tag 2
// closes the set.
void DPScurrenthalftonephase(DPSContext ctx, float *x, float *y)
{
    static SharedWrap wrap(
        __func__, "currenthalftonephase 1 printobject 0 printobject 0 2 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeFloat, x, y);
}

// Without a current point the operator raises an error, so an error report arrives in place of the
// two values.
void DPScurrentpoint(DPSContext ctx, float *x, float *y)
{
    static SharedWrap wrap(__func__,
                           "currentpoint 1 printobject 0 printobject 0 2 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeFloat, x, y);
}

void DPScurrenthsbcolor(DPSContext ctx, float *h, float *s, float *b)
{
    // The two literals are joined into one text, so the space before the closing quote is needed
    // to keep printobject and 0 apart.
    static SharedWrap wrap(__func__, "currenthsbcolor 2 printobject 1 printobject "
                                     "0 printobject 0 3 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeFloat, h, s, b);
}

void DPScurrentrgbcolor(DPSContext ctx, float *r, float *g, float *b)
{
    static SharedWrap wrap(__func__, "currentrgbcolor 2 printobject 1 printobject "
                                     "0 printobject 0 3 printobject flush");
    // The pointers are listed in tag order: r is tag 0, g is tag 1 and b is tag 2, although b is
    // printed first.
    dps::askValues(ctx, wrap, DPSTypeFloat, r, g, b);
}

void DPScurrentstrokeadjust(DPSContext ctx, int *adjust)
{
    static SharedWrap wrap(__func__, "currentstrokeadjust 0 printobject 0 1 printobject flush");
    // A boolean result is written as a 32-bit integer, which is why adjust is an int pointer.
    dps::askValues(ctx, wrap, DPSTypeBoolean, adjust);
}
