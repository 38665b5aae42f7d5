// System and virtual-memory operator wraps, carried by the installer.
#include "DPSOpWraps.h"

using dps::SharedWrap;
using dps::WrapArg;
using dps::WrapCall;

// --- The operator alone -----------------------------------------------------

void DPSbind(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "bind");
    dps::sendAlone(ctx, wrap);
}

// Removes the dictionaries the program has pushed and leaves the permanent ones at the bottom of
// the dictionary stack.
void DPScleardictstack(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "cleardictstack");
    dps::sendAlone(ctx, wrap);
}

void DPScurrentdict(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "currentdict");
    dps::sendAlone(ctx, wrap);
}

void DPSdeviceinfo(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "deviceinfo");
    dps::sendAlone(ctx, wrap);
}

void DPSerrordict(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "errordict");
    dps::sendAlone(ctx, wrap);
}

// Runs whatever object is on top of the operand stack, so the effect and what remains on the stack
// depend on that object.
void DPSexec(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "exec");
    dps::sendAlone(ctx, wrap);
}

void DPSquit(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "quit");
    dps::sendAlone(ctx, wrap);
}

void DPSrand(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "rand");
    dps::sendAlone(ctx, wrap);
}

// Takes the save object that DPSsave left on the operand stack. It has to be on top again when
// this runs.
void DPSrestore(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "restore");
    dps::sendAlone(ctx, wrap);
}

// Leaves the state of the random number generator on the operand stack. Handing that number to
// DPSsrand later repeats the same sequence from DPSrand.
void DPSrrand(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "rrand");
    dps::sendAlone(ctx, wrap);
}

void DPSsave(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "save");
    dps::sendAlone(ctx, wrap);
}

void DPSsrand(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "srand");
    dps::sendAlone(ctx, wrap);
}

// Replaces the object on top of the operand stack with a name for its type. The name stays in the
// interpreter.
void DPStype(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "type");
    dps::sendAlone(ctx, wrap);
}

// --- Values out -----------------------------------------------------------------

void DPScountdictstack(DPSContext ctx, int *count)
{
    static SharedWrap wrap(__func__, "countdictstack 0 printobject 0 1 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeInt, count);
}

void DPScountexecstack(DPSContext ctx, int *count)
{
    static SharedWrap wrap(__func__, "countexecstack 0 printobject 0 1 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeInt, count);
}

// The answer is a PostScript boolean, stored through packing as a 32-bit integer.
void DPScurrentpacking(DPSContext ctx, int *packing)
{
    static SharedWrap wrap(__func__, "currentpacking 0 printobject 0 1 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeBoolean, packing);
}

void DPScurrentshared(DPSContext ctx, int *shared)
{
    static SharedWrap wrap(__func__, "currentshared 0 printobject 0 1 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeBoolean, shared);
}

// The clock has no fixed starting point, so a single reading says little; subtract two readings to
// measure elapsed time.
void DPSrealtime(DPSContext ctx, int *milliseconds)
{
    static SharedWrap wrap(__func__, "realtime 0 printobject 0 1 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeInt, milliseconds);
}

void DPSusertime(DPSContext ctx, int *milliseconds)
{
    static SharedWrap wrap(__func__, "usertime 0 printobject 0 1 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeInt, milliseconds);
}

// The reply is a string, not a number, so the result entry is filled in here with the buffer's
// size. A bufsize of zero or less gives a count of 0, and the reader then stores nothing. A
// version longer than the buffer is cut.
void DPSversion(DPSContext ctx, int bufsize, char buf[])
{
    static SharedWrap wrap(__func__, "version 0 printobject 0 1 printobject flush");
    wrap.call(ctx, [&](WrapCall &call, DPSResultRecord *table) {
        // The count is the room left: the string fills at most bufsize characters.
        dps::setResult(&table[0], DPSTypeChar, buf, bufsize > 0 ? bufsize : 0);
        // The 1 is the number of entries in the table, and it has to equal the closing tag in the
        // program text.
        call.ask(table, 1);
    });
}

void DPSvmstatus(DPSContext ctx, int *level, int *used, int *maximum)
{
    // vmstatus leaves level, used and maximum with maximum on top. It is printed first with tag 2,
    // then used with tag 1 and level with tag 0; tag 3 ends the set.
    static SharedWrap wrap(__func__, "vmstatus 2 printobject 1 printobject 0 printobject "
                                     "0 3 printobject flush");
    dps::askValues(ctx, wrap, DPSTypeInt, level, used, maximum);
}

// --- Values in --------------------------------------------------------------------

void DPSvmreclaim(DPSContext ctx, int code)
{
    static SharedWrap wrap(__func__, "CODE vmreclaim", {{"CODE", WrapArg::Int}});
    dps::sendInts(ctx, wrap, code);
}

void DPSsetpacking(DPSContext ctx, int packing)
{
    // Sent as a boolean because the operator does not accept an integer.
    static SharedWrap wrap(__func__, "PACKING setpacking", {{"PACKING", WrapArg::Bool}});
    dps::sendBool(ctx, wrap, packing);
}

void DPSsetshared(DPSContext ctx, int shared)
{
    static SharedWrap wrap(__func__, "SHARED setshared", {{"SHARED", WrapArg::Bool}});
    dps::sendBool(ctx, wrap, shared);
}

void DPSrun(DPSContext ctx, const char *filename)
{
    // The parentheses make the file name a PostScript string; the text put in place of FILENAME
    // lands between them.
    static SharedWrap wrap(__func__, "(FILENAME) run", {{"FILENAME", WrapArg::Text}});
    wrap.call(ctx, [&](WrapCall &call, DPSResultRecord *) {
        call.addText(0, filename);
        call.send();
    });
}

// Only the key is sent. undef also needs the dictionary, which must already be on the operand
// stack so that it lies below the key.
void DPSundef(DPSContext ctx, const char *name)
{
    // The slash makes the name literal. Without it the interpreter would look the name up and
    // execute it.
    static SharedWrap wrap(__func__, "/NAME undef", {{"NAME", WrapArg::Text}});
    wrap.call(ctx, [&](WrapCall &call, DPSResultRecord *) {
        call.addText(0, name);
        call.send();
    });
}

// prompt and start are not system names: they go as user names.
void DPSprompt(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "prompt");
    dps::sendAlone(ctx, wrap);
}

void DPSstart(DPSContext ctx)
{
    static SharedWrap wrap(__func__, "start");
    dps::sendAlone(ctx, wrap);
}
