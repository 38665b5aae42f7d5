// The font panel wraps. Their templates are read-only once built; each call
// patches a copy on its own stack, so a wrap may be called again from a
// procedure that runs while a call of it waits.
#include "dpsfontpanelwraps.h"

#include <string>

#include "DPSFontDownload.h"
#include "DPSWrapCall.h"

using dps::WrapArg;
using dps::WrapCall;
using dps::WrapTemplate;

namespace {

using dps::setResult;

const WrapArg Int = WrapArg::Int;
const WrapArg Real = WrapArg::Real;
const WrapArg Bool = WrapArg::Bool;
const WrapArg Text = WrapArg::Text;
const WrapArg Array = WrapArg::Array;

// For sizes above 200 a white dot at the device origin, in every drawing wrap.
#define LARGE_SIZE_DOT \
    "SIZE 200 gt { 0 0 itransform moveto /Courier 10 selectfont 1 setgray (.) show } if"

// Puts the current point at x 5 and the user-space y of device (0, -HEIGHT/5).
#define START_POINT "0 HEIGHT neg 5 div itransform exch pop 5 exch moveto"

// Undefines the font named on the operand stack, in shared VM first.
#define UNDEFINE_FONT \
    "currentshared true setshared exch { undefinefont } stopped " \
    "{ false setshared { undefinefont } stopped { pop } if } if setshared " \
    "RECLAIM { 2 vmreclaim } if"

// The string, x and y on the stack give llx lly urx ury: the path box of the
// characters, or, when their path overflows, the boxes of the two halves
// merged (a single character falls back to its advance width).
const char safeBBox[] =
    "3 copy newpath moveto { mark exch false charpath flattenpath pathbbox } stopped "
    "{ cleartomark 3 -1 roll dup length dup 1 le "
    "{ pop 0 0 moveto stringwidth pop dup 2 index add exch 3 index add exch } "
    "{ 2 copy 2 idiv 0 exch getinterval dup 5 index 5 index "
    "$Vorel$DPS$Lib$Dict /SafeBBox get exec 9 4 roll stringwidth 5 -1 roll add exch "
    "5 -1 roll add exch 4 2 roll dup 2 idiv exch 2 div ceiling cvi getinterval 3 1 roll "
    "$Vorel$DPS$Lib$Dict /SafeBBox get exec "
    "5 -1 roll 2 copy gt {pop} {exch pop} ifelse 7 1 roll "
    "4 -1 roll 2 copy gt {pop} {exch pop} ifelse 6 1 roll "
    "3 -1 roll 2 copy lt {pop} {exch pop} ifelse 5 1 roll "
    "2 copy lt {pop} {exch pop} ifelse 4 1 roll } ifelse } "
    "{ 8 -4 roll pop pop pop pop } ifelse";

// A wrap whose one result is a boolean: fill sets its arguments.
template <typename Fill>
void askBoolean(DPSContext ctx, const WrapTemplate &t, int *answer, Fill fill)
{
    // The patched bytes have to last until ask has returned, so the array belongs to this frame
    // and not to fill, which only writes into it.
    unsigned char copy[dps::WRAP_COPY_BYTES];
    WrapCall call(ctx, t, copy, sizeof copy);
    fill(call);
    // A result's tag is its index here: "0 printobject" fills results[0], and the closing "0 1
    // printobject", whose tag equals the number of records, ends the answers. The wraps with more
    // results follow the same rule, so adding a result to a template means raising its closing tag
    // as well.
    DPSResultRecord results[1];
    setResult(&results[0], DPSTypeBoolean, answer);
    call.ask(results, 1);
}

} // namespace

void _DPSFClearWindow(DPSContext ctx)
{
    // The rectangle is in user space, so the area it whitens depends on the current matrix. The
    // gray stays at white afterwards, and a wrap that draws text next has to set its own.
    static const WrapTemplate t("1 setgray 0 0 2000 2000 rectfill");
    WrapCall(ctx, t).send();
}

// Draws text in black and sets bad when any step raised a PostScript error. The "stopped" boolean
// is that answer, and cleartomark then drops whatever an interrupted step left above the mark.
// With a height of 100 the text starts at the user-space y of device y -20.
void _DPSFPreviewString(DPSContext ctx, const char *font, float size, const char *text, int height,
                        int *bad)
{
    // The enumerators index the argument table below, so both must keep the same order: FONT is 0
    // because "FONT" is the first entry. The other wraps with arguments pair their enum and table
    // in the same way.
    enum { FONT, SIZE, TEXT, HEIGHT };
    static const WrapTemplate t("mark { /FONT SIZE selectfont " START_POINT
                                " 0 setgray (TEXT) show " LARGE_SIZE_DOT " } stopped "
                                "0 printobject cleartomark 0 1 printobject flush",
                                {{"FONT", Text}, {"SIZE", Real}, {"TEXT", Text}, {"HEIGHT", Int}});
    askBoolean(ctx, t, bad, [&](WrapCall &call) {
        // One call sets a number wherever the template uses it: SIZE stands both in selectfont and
        // in the large-size test. Texts differ, as addText is called once for each place where the
        // text occurs.
        call.setReal(SIZE, size);
        call.setInt(HEIGHT, height);
        call.addText(TEXT, text);
        call.addText(FONT, font);
    });
}

void _DPSFReclip(DPSContext ctx)
{
    // Resets both the clipping path of the graphics state and the view clip, which are separate in
    // Display PostScript; resetting one would leave the other in force.
    static const WrapTemplate t("initclip initviewclip");
    WrapCall(ctx, t).send();
}

void _DPSFUndefineFont(DPSContext ctx, const char *font, int reclaim)
{
    enum { FONT, RECLAIM };
    // The sharing mode found at the start stays at the bottom of the stack for the last setshared.
    // If undefinefont fails in shared VM, the error leaves the font name on the stack, and the
    // second attempt in private VM uses that same name; if this fails too, the name is popped.
    // With RECLAIM true, "2 vmreclaim" collects private and shared VM at once.
    static const WrapTemplate t(
        "currentshared true setshared { /FONT undefinefont } stopped "
        "{ false setshared { undefinefont } stopped { pop } if } if setshared "
        "RECLAIM { 2 vmreclaim } if",
        {{"FONT", Text}, {"RECLAIM", Bool}});
    unsigned char copy[dps::WRAP_COPY_BYTES];
    WrapCall call(ctx, t, copy, sizeof copy);
    call.setBool(RECLAIM, reclaim);
    call.addText(FONT, font);
    call.send();
}

// Installs SafeBBox and DownloadPS in the library dictionary, which must already exist. It has to
// run before the wraps that measure with SafeBBox and before either way of preparing a download,
// since these fetch the procedures by name.
void _DPSFDefineFontEnumFunctions(DPSContext ctx)
{
    // SafeBBox finds itself through the dictionary when it recurses, so it works without that
    // dictionary on the dictionary stack. A string of 5 characters whose path overflows is split
    // into 2 and 3. A single character of advance 7 at 10 20 gives the box 10 20 17 27, the
    // advance serving as its height too.
    static const WrapTemplate t((std::string("$Vorel$DPS$Lib$Dict begin /SafeBBox { ") + safeBBox +
                                 " } bind def /DownloadPS { " + dps::downloadProcedure +
                                 " } bind def end")
                                    .c_str());
    unsigned char copy[dps::WRAP_COPY_BYTES];
    WrapCall(ctx, t, copy, sizeof copy).send();
}

// Collects the names of loaded fonts, then of font files, and leaves FontDict and GetFontName
// behind for the wraps that take a font index. Index 250 is element 50 of array 2. File names
// holding a dot are skipped, and "%font%" is cut off the rest. Nothing removes duplicates, so a
// font both loaded and on file can be listed twice.
void _DPSFEnumFonts(DPSContext ctx, int *count, int *totalLength)
{
    // Names are kept 100 to an array in at most 21 arrays; AddFontName
    // answers false once they are full, and such names are not counted.
    static const WrapTemplate t(
        "$Vorel$DPS$Lib$Dict begin /FontDict 5 dict def FontDict begin /currentItem 0 def "
        "/maxItems 100 def /maxArrays 20 def /baseArray maxArrays 1 add array def "
        "/currentArray 0 def baseArray 0 maxItems array put end "
        "/GetFontName { $Vorel$DPS$Lib$Dict /FontDict get begin dup maxItems div truncate "
        "cvi baseArray exch get exch maxItems mod get end } bind def "
        "/AddFontName { $Vorel$DPS$Lib$Dict /FontDict get begin 1 { currentItem maxItems eq "
        "{ currentArray maxArrays eq { pop false exit } if /currentArray currentArray 1 add "
        "def baseArray currentArray maxItems array put /currentItem 0 def } if "
        "dup length string copy baseArray currentArray get currentItem 3 -1 roll put "
        "/currentItem currentItem 1 add def true } repeat end } bind def "
        "3 dict begin /$listString 256 string def /countFonts 0 def /totalLen 0 def "
        "SharedFontDirectory { pop $listString cvs dup AddFontName "
        "{ /countFonts countFonts 1 add def length 1 add totalLen add /totalLen exch def } "
        "{ pop } ifelse } forall "
        "/filenameforall where { pop (%font%*) { (.) search { pop pop pop null false } "
        "{ dup (%font%) anchorsearch { pop exch pop dup AddFontName } { pop null false } "
        "ifelse } ifelse "
        "{ /countFonts countFonts 1 add def length 1 add totalLen add /totalLen exch def } "
        "{ pop } ifelse } $listString filenameforall } if "
        "totalLen 1 printobject countFonts 0 printobject end end "
        "$Vorel$DPS$Lib$Dict /AddFontName undef 0 2 printobject flush");
    unsigned char copy[dps::WRAP_COPY_BYTES];
    // AddFontName stores a copy of each name because one 256-byte string is reused for every name
    // enumerated; storing that string itself would make the entries change with it. The procedure
    // is undefined at the end, as only this wrap adds names.
    WrapCall call(ctx, t, copy, sizeof copy);
    DPSResultRecord results[2];
    // The length is sent before the count, but the tag and not the order of sending picks the
    // record. A name of 11 characters adds 12 to the total, its blank in _DPSFGetAllFontNames
    // included; no terminating null is counted.
    setResult(&results[0], DPSTypeInt, count);
    setResult(&results[1], DPSTypeInt, totalLength);
    call.ask(results, 2);
}

// Must run between _DPSFEnumFonts and _DPSFFreeFontInfo, with a count no larger than the first
// reported. The names arrive in index order, so the position of a name in the buffer is the
// fontIndex for _DPSFGetFontInfo. A count of 3 runs the loop over 0 to 2, and a count of 0 sends
// no names.
void _DPSFGetAllFontNames(DPSContext ctx, int count, int bufferSize, char *buffer)
{
    enum { COUNT };
    static const WrapTemplate t("$Vorel$DPS$Lib$Dict begin FontDict begin 0 1 COUNT 1 sub "
                                "{ GetFontName 0 printobject ( ) 0 printobject } for end end "
                                "0 1 printobject flush",
                                {{"COUNT", Int}});
    unsigned char copy[dps::WRAP_COPY_BYTES];
    WrapCall call(ctx, t, copy, sizeof copy);
    call.setInt(COUNT, count);
    // Every name and blank fills the same buffer, up to its size.
    DPSResultRecord results[1];
    // A negative size is passed on as 0, so the record gets an empty buffer and not a negative
    // count.
    setResult(&results[0], DPSTypeChar, buffer, bufferSize > 0 ? bufferSize : 0);
    call.ask(results, 1);
}

// Needs the list that _DPSFEnumFonts built. A font without FontInfo gives three empty strings and
// is no failure; with FontInfo, a missing family or full name is empty and a missing weight is
// "Medium". When findfont or a later step fails, the strings are empty, blended is false and
// failed is true. Resident is sent before findfont, which may itself load the font.
void _DPSFGetFontInfo(DPSContext ctx, int fontIndex, int reclaim, char *family, char *fullName,
                      char *weight, int *blended, int *resident, int *failed)
{
    // A font that findfont loaded for this call (it was not in
    // SharedFontDirectory before) and is not a multiple-master font is
    // undefined again; fonts that were already there stay defined.
    enum { FONTINDEX, RECLAIM };
    // Both paths leave the same stack: name, resident, family, full name, weight, blended. "4 1
    // roll" moves blended below the three strings so that they can be printed from the top, weight
    // first. What remains is "resident or blended", and only when both are false is the name
    // passed on to be undefined.
    static const WrapTemplate t(
        "FONTINDEX $Vorel$DPS$Lib$Dict /GetFontName get exec dup dup SharedFontDirectory "
        "exch known dup 4 printobject exch mark exch { findfont dup /FontInfo known "
        "{ /FontInfo get dup dup /FamilyName known { /FamilyName get } { pop () } ifelse exch "
        "dup dup /FullName known { /FullName get } { pop () } ifelse exch "
        "dup dup /Weight known { /Weight get } { pop (Medium) } ifelse exch "
        "/BlendAxisTypes known dup 3 printobject } "
        "{ pop () () () false false 3 printobject } ifelse false 5 printobject 5 -1 roll pop } "
        "stopped { cleartomark () () () false false 3 printobject true 5 printobject } if "
        "4 1 roll 2 printobject 1 printobject 0 printobject or not { " UNDEFINE_FONT " } "
        "{ pop } ifelse 0 6 printobject flush",
        {{"FONTINDEX", Int}, {"RECLAIM", Bool}});
    unsigned char copy[dps::WRAP_COPY_BYTES];
    WrapCall call(ctx, t, copy, sizeof copy);
    call.setInt(FONTINDEX, fontIndex);
    call.setBool(RECLAIM, reclaim);
    DPSResultRecord results[6];
    // Each of the three character buffers must have DPSF_FONT_INFO_SIZE bytes.
    setResult(&results[0], DPSTypeChar, family, DPS_STRING_BUFFER_COUNT(DPSF_FONT_INFO_SIZE));
    setResult(&results[1], DPSTypeChar, fullName, DPS_STRING_BUFFER_COUNT(DPSF_FONT_INFO_SIZE));
    setResult(&results[2], DPSTypeChar, weight, DPS_STRING_BUFFER_COUNT(DPSF_FONT_INFO_SIZE));
    setResult(&results[3], DPSTypeBoolean, blended);
    setResult(&results[4], DPSTypeBoolean, resident);
    setResult(&results[5], DPSTypeBoolean, failed);
    call.ask(results, 6);
}

// Ends the use of font indices: without FontDict and GetFontName, the wraps that take one fail
// until _DPSFEnumFonts runs again. SafeBBox and DownloadPS stay. "1 vmreclaim" collects private VM
// only.
void _DPSFFreeFontInfo(DPSContext ctx)
{
    static const WrapTemplate t("$Vorel$DPS$Lib$Dict /FontDict undef "
                                "$Vorel$DPS$Lib$Dict /GetFontName undef 1 vmreclaim");
    unsigned char copy[dps::WRAP_COPY_BYTES];
    WrapCall(ctx, t, copy, sizeof copy).send();
}

void _DPSFIsFontResident(DPSContext ctx, const char *font, int *resident)
{
    // Interpreters up to version 2013.11 are asked by opening the font's
    // file, later ones with status.
    enum { FONT };
    // A font already in SharedFontDirectory is resident without a look at the files. Otherwise buf
    // becomes the file name: "Courier" needs 7 + 6 characters and gives "%font%Courier". status
    // leaves four numbers below true but nothing below false, hence the four pops only on success.
    static const WrapTemplate t(
        "SharedFontDirectory /FONT known { true 0 printobject } "
        "{ /buf (FONT) length 6 add string def buf 0 (%font%) putinterval "
        "buf 6 (FONT) putinterval version cvr 2013.11 le "
        "{ mark { buf (r) file closefile true 0 printobject pop } stopped "
        "{ cleartomark false 0 printobject } if } "
        "{ buf status dup 0 printobject { pop pop pop pop } if } ifelse } ifelse "
        "0 1 printobject flush",
        {{"FONT", Text}});
    askBoolean(ctx, t, resident, [&](WrapCall &call) {
        // The name occurs three times in the template: as the key looked up, for its length and
        // for the copy into buf. A change in the number of uses must change this count.
        for (int i = 0; i < 3; i++)
            call.addText(FONT, font);
    });
}

// Meant for a font that _DPSFGetFontInfo reported as blended, since BlendAxisTypes is fetched
// without a test. Failed is true when the font lacks BlendDesignPositions or BlendDesignMap; the
// parts it does have are still sent. The undefine argument matters because _DPSFGetFontInfo leaves
// a blended font defined.
void _DPSFGetBlendedFontInfo(DPSContext ctx, int fontIndex, int undefine, int reclaim,
                             int *axisCount, int *designCount, char axisNames[DPSF_AXIS_NAMES_SIZE],
                             float designPositions[DPSF_DESIGN_POSITIONS_SIZE],
                             int mapLengths[DPSF_MAP_LENGTHS_SIZE],
                             int mapDesign[DPSF_MAP_VALUES_SIZE],
                             float mapNormal[DPSF_MAP_VALUES_SIZE], int *failed)
{
    enum { FONTINDEX, UNDEFINE, RECLAIM };
    // The nested arrays are sent number by number. Four designs on 2 axes give 8 positions, design
    // by design. For the map, each axis sends its number of points, then its pairs, so with 3
    // points on axis 0 the pairs of axis 1 start at index 3. After aload the normal value is on
    // top, so tag 6 is printed before tag 5.
    static const WrapTemplate t(
        "FONTINDEX $Vorel$DPS$Lib$Dict /GetFontName get exec "
        "$Vorel$DPS$Lib$Dict /stringbuf 256 string put dup findfont /FontInfo get "
        "dup /BlendAxisTypes get dup length 0 printobject "
        "{ $Vorel$DPS$Lib$Dict /stringbuf get cvs 2 printobject ( ) 2 printobject } forall "
        "dup dup /BlendDesignPositions known { /BlendDesignPositions get dup length "
        "1 printobject { { 3 printobject } forall } forall false } { pop true } ifelse "
        "exch dup /BlendDesignMap known { /BlendDesignMap get { dup length 4 printobject "
        "{ aload pop 6 printobject 5 printobject } forall } forall false } { pop true } "
        "ifelse or 7 printobject UNDEFINE { " UNDEFINE_FONT " } { pop } ifelse "
        "$Vorel$DPS$Lib$Dict /stringbuf undef 0 8 printobject flush",
        {{"FONTINDEX", Int}, {"UNDEFINE", Bool}, {"RECLAIM", Bool}});
    unsigned char copy[dps::WRAP_COPY_BYTES];
    WrapCall call(ctx, t, copy, sizeof copy);
    call.setInt(FONTINDEX, fontIndex);
    call.setBool(UNDEFINE, undefine);
    call.setBool(RECLAIM, reclaim);
    DPSResultRecord results[8];
    setResult(&results[0], DPSTypeInt, axisCount);
    setResult(&results[1], DPSTypeInt, designCount);
    // The axis names share one buffer, each followed by a blank, in the same form as the list from
    // _DPSFGetAllFontNames.
    setResult(&results[2], DPSTypeChar, axisNames, DPSF_AXIS_NAMES_SIZE);
    setResult(&results[3], DPSTypeFloat, designPositions, DPSF_DESIGN_POSITIONS_SIZE);
    setResult(&results[4], DPSTypeInt, mapLengths, DPSF_MAP_LENGTHS_SIZE);
    setResult(&results[5], DPSTypeInt, mapDesign, DPSF_MAP_VALUES_SIZE);
    setResult(&results[6], DPSTypeFloat, mapNormal, DPSF_MAP_VALUES_SIZE);
    setResult(&results[7], DPSTypeBoolean, failed);
    call.ask(results, 8);
}

// Shows text at user-space x, y in the current gray; unlike _DPSFPreviewString it sets none before
// the text. Failed is the "stopped" boolean, duplicated so that one copy is printed and
// cleartomark removes the other.
void _DPSFShowText(DPSContext ctx, const char *text, const char *font, float size, int x, int y,
                   int *failed)
{
    enum { TEXT, FONT, SIZE, X, Y };
    static const WrapTemplate t(
        "mark { /FONT SIZE selectfont X Y moveto (TEXT) show " LARGE_SIZE_DOT
        " } stopped dup 0 printobject cleartomark 0 1 printobject flush",
        {{"TEXT", Text}, {"FONT", Text}, {"SIZE", Real}, {"X", Int}, {"Y", Int}});
    askBoolean(ctx, t, failed, [&](WrapCall &call) {
        call.setReal(SIZE, size);
        call.setInt(X, x);
        call.setInt(Y, y);
        call.addText(TEXT, text);
        call.addText(FONT, font);
    });
}

// Draws text and measures it in one exchange. A failure is not reported as such: the box comes
// back as four zeros, and no width is sent if the error came before stringwidth finished.
void _DPSFShowTextAndGetDimensions(DPSContext ctx, const char *text, const char *font, float size,
                                   int x, int y, float *width, float *left, float *right,
                                   float *top, float *bottom)
{
    enum { TEXT, FONT, SIZE, X, Y };
    // show comes before SafeBBox because SafeBBox starts with newpath and discards the current
    // point. The box lies on the stack as llx lly urx ury and is printed from the top, so the tags
    // run 3, 2, 4, 1: top, right, bottom, left. The dot between leaves the operand stack as it
    // was.
    static const WrapTemplate t(
        "mark { /FONT SIZE selectfont X Y moveto (TEXT) show (TEXT) stringwidth pop "
        "0 printobject (TEXT) X Y $Vorel$DPS$Lib$Dict /SafeBBox get exec " LARGE_SIZE_DOT
        " } stopped { 0 0 0 0 } if 3 printobject 2 printobject 4 printobject 1 printobject "
        "cleartomark 0 5 printobject flush",
        {{"TEXT", Text}, {"FONT", Text}, {"SIZE", Real}, {"X", Int}, {"Y", Int}});
    unsigned char copy[dps::WRAP_COPY_BYTES];
    WrapCall call(ctx, t, copy, sizeof copy);
    call.setReal(SIZE, size);
    call.setInt(X, x);
    call.setInt(Y, y);
    // Three uses of the text: show, stringwidth and SafeBBox.
    for (int i = 0; i < 3; i++)
        call.addText(TEXT, text);
    call.addText(FONT, font);
    DPSResultRecord results[5];
    setResult(&results[0], DPSTypeFloat, width);
    setResult(&results[1], DPSTypeFloat, left);
    setResult(&results[2], DPSTypeFloat, right);
    setResult(&results[3], DPSTypeFloat, top);
    setResult(&results[4], DPSTypeFloat, bottom);
    call.ask(results, 5);
}

// Measures like _DPSFShowTextAndGetDimensions but draws nothing, takes real coordinates and
// reports failure. dx and dy are the advance from stringwidth; the box is that of the text placed
// at x, y. When failed is true the box is zeros, and the advance was sent only if stringwidth had
// finished.
void _DPSFGetTextDimensions(DPSContext ctx, const char *text, const char *font, float size, float x,
                            float y, float *dx, float *dy, float *left, float *right, float *top,
                            float *bottom, int *failed)
{
    enum { TEXT, FONT, SIZE, X, Y };
    // stringwidth leaves its y on top, so tag 1 is printed before tag 0. "stopped" is duplicated
    // to be both the result with tag 6 and the test that puts four zeros in place of a missing
    // box.
    static const WrapTemplate t(
        "mark { /FONT SIZE selectfont (TEXT) stringwidth 1 printobject 0 printobject "
        "(TEXT) X Y $Vorel$DPS$Lib$Dict /SafeBBox get exec } stopped dup 6 printobject "
        "{ 0 0 0 0 } if 4 printobject 3 printobject 5 printobject 2 printobject "
        "cleartomark 0 7 printobject flush",
        {{"TEXT", Text}, {"FONT", Text}, {"SIZE", Real}, {"X", Real}, {"Y", Real}});
    unsigned char copy[dps::WRAP_COPY_BYTES];
    WrapCall call(ctx, t, copy, sizeof copy);
    call.setReal(SIZE, size);
    call.setReal(X, x);
    call.setReal(Y, y);
    call.addText(TEXT, text);
    call.addText(TEXT, text);
    call.addText(FONT, font);
    DPSResultRecord results[7];
    setResult(&results[0], DPSTypeFloat, dx);
    setResult(&results[1], DPSTypeFloat, dy);
    setResult(&results[2], DPSTypeFloat, left);
    setResult(&results[3], DPSTypeFloat, right);
    setResult(&results[4], DPSTypeFloat, top);
    setResult(&results[5], DPSTypeFloat, bottom);
    setResult(&results[6], DPSTypeBoolean, failed);
    call.ask(results, 7);
}

// The matrix is duplicated before it is printed so that the second copy can be inverted. Each is
// sent as one array object of six numbers; ctm takes user space to device space, inverse the other
// way.
void _DPSFGetCTM(DPSContext ctx, float ctm[6], float inverse[6])
{
    static const WrapTemplate t("matrix currentmatrix dup 0 printobject matrix invertmatrix "
                                "1 printobject 0 2 printobject flush");
    DPSResultRecord results[2];
    setResult(&results[0], DPSTypeFloat, ctm, 6);
    setResult(&results[1], DPSTypeFloat, inverse, 6);
    WrapCall(ctx, t).ask(results, 2);
}

// Makes the blended instance current for _DPSFDrawMM, which selects no font itself. The instance
// is always called tempfont, so an earlier one is undefined before the next is defined.
void _DPSFSetUpMM(DPSContext ctx, const char *font, const char *text, float size, int height,
                  const float coords[], int coordCount, int *failed)
{
    enum { FONT, TEXT, SIZE, HEIGHT, COORDS };
    // fontDefined is set as the last step, so it appears only once an instance has been made,
    // selected and measured. The stringwidth result is thrown away; the call is there so that an
    // error in measuring the text is caught here and reported through failed.
    static const WrapTemplate t(
        "userdict /fontDefined known { /tempfont undefinefont } if "
        "mark { /tempfont /FONT findfont [COORDS] makeblendedfont definefont SIZE scalefont "
        "setfont " START_POINT " (TEXT) stringwidth pop pop /fontDefined true def } stopped "
        "0 printobject cleartomark 0 1 printobject flush",
        {{"FONT", Text}, {"TEXT", Text}, {"SIZE", Real}, {"HEIGHT", Int}, {"COORDS", Array}});
    askBoolean(ctx, t, failed, [&](WrapCall &call) {
        call.setReal(SIZE, size);
        call.setInt(HEIGHT, height);
        // A negative coordCount is treated as 0 and sends an empty array.
        call.setArray(COORDS, DPSTypeFloat, coords, coordCount > 0 ? unsigned(coordCount) : 0);
        call.addText(TEXT, text);
        call.addText(FONT, font);
    });
}

// Draws with the font that _DPSFSetUpMM left current. It has no results, so it waits for nothing,
// and an error in show is dropped with the "stopped" boolean.
void _DPSFDrawMM(DPSContext ctx, const char *text, int height, float size)
{
    enum { TEXT, HEIGHT, SIZE };
    // SIZE serves only the large-size test here, as the font is already scaled. Above 200 the dot
    // leaves Courier 10 as the current font, so _DPSFSetUpMM must run again before another draw.
    static const WrapTemplate t(START_POINT " 0 setgray mark { (TEXT) show " LARGE_SIZE_DOT
                                            " } stopped pop cleartomark",
                                {{"TEXT", Text}, {"HEIGHT", Int}, {"SIZE", Real}});
    unsigned char copy[dps::WRAP_COPY_BYTES];
    WrapCall call(ctx, t, copy, sizeof copy);
    call.setInt(HEIGHT, height);
    call.setReal(SIZE, size);
    call.addText(TEXT, text);
    call.send();
}

void _DPSFPrepareToDownload(DPSContext ctx, int shared, int *oldShared)
{
    // Leaves the download procedure on the operand stack for the "exec" that follows.
    enum { SHARED };
    // currentshared is printed before setshared changes it, so oldShared is the mode to hand back
    // to _DPSFFinishDownload. DownloadPS must already be defined.
    static const WrapTemplate t("$Vorel$DPS$Lib$Dict /DownloadPS get currentshared "
                                "0 printobject SHARED setshared 0 1 printobject flush",
                                {{"SHARED", Bool}});
    askBoolean(ctx, t, oldShared, [&](WrapCall &call) {
        call.setBool(SHARED, shared);
    });
}

void _DPSFFinishDownload(DPSContext ctx, int oldShared, int *success)
{
    // Ends the dictionaries and pops the operands a failed font program left
    // above the depths the download procedure recorded.
    enum { OLDSHARED };
    // The success flag is read from the dictionary, so the order of the clean-up cannot disturb
    // it. With 4 dictionaries recorded and 6 now open, two are ended; a difference of 0 or less is
    // just popped. The operand stack is cut back in the same way.
    static const WrapTemplate t(
        "OLDSHARED setshared $Vorel$DPS$Lib$Dict /downloadSuccess get 0 printobject "
        "countdictstack $Vorel$DPS$Lib$Dict /dictStackSize get sub dup 0 gt "
        "{ { end } repeat } { pop } ifelse count $Vorel$DPS$Lib$Dict /stackSize get sub "
        "dup 0 gt { { pop } repeat } { pop } ifelse 0 1 printobject flush",
        {{"OLDSHARED", Bool}});
    askBoolean(ctx, t, success, [&](WrapCall &call) {
        call.setBool(OLDSHARED, oldShared);
    });
}

namespace dps {

void prepareDownloadKeepingShared(DPSContext ctx, int shared)
{
    // As prepare, the setting before it kept in the context rather than
    // sent back: nothing is waited for before the font program goes.
    enum { SHARED };
    // The old mode is stored before setshared replaces it. There is one slot for it, so a second
    // download prepared before finishDownloadKeptShared would overwrite it.
    static const WrapTemplate t("$Vorel$DPS$Lib$Dict /DownloadPS get $Vorel$DPS$Lib$Dict "
                                "/downloadOldShared currentshared put SHARED setshared",
                                {{"SHARED", Bool}});
    unsigned char copy[dps::WRAP_COPY_BYTES];
    WrapCall call(ctx, t, copy, sizeof copy);
    call.setBool(SHARED, shared);
    call.send();
}

// The counterpart of prepareDownloadKeepingShared, and the point where the exchange first waits
// for an answer. It restores the sharing mode from the context and then clears both stacks as
// _DPSFFinishDownload does.
void finishDownloadKeptShared(DPSContext ctx, int *success)
{
    static const WrapTemplate t(
        "$Vorel$DPS$Lib$Dict /downloadOldShared get setshared "
        "$Vorel$DPS$Lib$Dict /downloadSuccess get 0 printobject "
        "countdictstack $Vorel$DPS$Lib$Dict /dictStackSize get sub dup 0 gt "
        "{ { end } repeat } { pop } ifelse count $Vorel$DPS$Lib$Dict /stackSize get sub "
        "dup 0 gt { { pop } repeat } { pop } ifelse 0 1 printobject flush");
    askBoolean(ctx, t, success, [](WrapCall &) {});
}

} // namespace dps

void _DPSFColormapMatch(DPSContext ctx, int colormap, int *match)
{
    // Element 10 of the context's colour information is its colormap.
    enum { COLORMAP };
    // The colour array lies on top of four other values, which the four pops remove after the
    // comparison has been printed.
    static const WrapTemplate t("currentXgcdrawablecolor 10 get COLORMAP eq 0 printobject "
                                "pop pop pop pop 0 1 printobject flush",
                                {{"COLORMAP", Int}});
    askBoolean(ctx, t, match, [&](WrapCall &call) {
        call.setInt(COLORMAP, colormap);
    });
}
