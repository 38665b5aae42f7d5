// The system-name encoding (names sent by index in binary object sequences)
// and the short forms of common operators used in abbreviation mode.
#include <cstring>

#include "dpsprivate.h"

// Indices 0 to 225: the Level 2 system-name encoding; 226 is the empty name.
static const char *const systemNames[227] = {
    "abs", "add", "aload", "anchorsearch", "and", "arc", "arcn", "arct", "arcto", "array",
    "ashow", "astore", "awidthshow", "begin", "bind", "bitshift", "ceiling", "charpath",
    "clear", "cleartomark", "clip", "clippath", "closepath", "concat", "concatmatrix", "copy",
    "count", "counttomark", "currentcmykcolor", "currentdash", "currentdict", "currentfile",
    "currentfont", "currentgray", "currentgstate", "currenthsbcolor", "currentlinecap",
    "currentlinejoin", "currentlinewidth", "currentmatrix", "currentpoint", "currentrgbcolor",
    "currentshared", "curveto", "cvi", "cvlit", "cvn", "cvr", "cvrs", "cvs", "cvx", "def",
    "defineusername", "dict", "div", "dtransform", "dup", "end", "eoclip", "eofill",
    "eoviewclip", "eq", "exch", "exec", "exit", "file", "fill", "findfont", "flattenpath",
    "floor", "flush", "flushfile", "for", "forall", "ge", "get", "getinterval", "grestore",
    "gsave", "gstate", "gt", "identmatrix", "idiv", "idtransform", "if", "ifelse", "image",
    "imagemask", "index", "ineofill", "infill", "initviewclip", "inueofill", "inufill",
    "invertmatrix", "itransform", "known", "le", "length", "lineto", "load", "loop", "lt",
    "makefont", "matrix", "maxlength", "mod", "moveto", "mul", "ne", "neg", "newpath", "not",
    "null", "or", "pathbbox", "pathforall", "pop", "print", "printobject", "put",
    "putinterval", "rcurveto", "read", "readhexstring", "readline", "readstring", "rectclip",
    "rectfill", "rectstroke", "rectviewclip", "repeat", "restore", "rlineto", "rmoveto",
    "roll", "rotate", "round", "save", "scale", "scalefont", "search", "selectfont",
    "setbbox", "setcachedevice", "setcachedevice2", "setcharwidth", "setcmykcolor",
    "setdash", "setfont", "setgray", "setgstate", "sethsbcolor", "setlinecap", "setlinejoin",
    "setlinewidth", "setmatrix", "setrgbcolor", "setshared", "shareddict", "show",
    "showpage", "stop", "stopped", "store", "string", "stringwidth", "stroke", "strokepath",
    "sub", "systemdict", "token", "transform", "translate", "truncate", "type", "uappend",
    "ucache", "ueofill", "ufill", "undef", "upath", "userdict", "ustroke", "viewclip",
    "viewclippath", "where", "widthshow", "write", "writehexstring", "writeobject",
    "writestring", "wtranslation", "xor", "xshow", "xyshow", "yshow", "FontDirectory",
    "SharedFontDirectory", "Courier", "Courier-Bold", "Courier-BoldOblique",
    "Courier-Oblique", "Helvetica", "Helvetica-Bold", "Helvetica-BoldOblique",
    "Helvetica-Oblique", "Symbol", "Times-Bold", "Times-BoldItalic", "Times-Italic",
    "Times-Roman", "execuserobject", "currentcolor", "currentcolorspace", "currentglobal",
    "execform", "filter", "findresource", "globaldict", "makepattern", "setcolor",
    "setcolorspace", "setglobal", "setpagedevice", "setpattern", "",
};

// Indices 256 to 477; 478 is the empty name.
static const char *const systemNamesAux[223] = {
    "=", "==", "ISOLatin1Encoding", "StandardEncoding", "[", "]", "atan", "banddevice",
    "bytesavailable", "cachestatus", "closefile", "colorimage", "condition", "copypage",
    "cos", "countdictstack", "countexecstack", "cshow", "currentblackgeneration",
    "currentcacheparams", "currentcolorscreen", "currentcolortransfer", "currentcontext",
    "currentflat", "currenthalftone", "currenthalftonephase", "currentmiterlimit",
    "currentobjectformat", "currentpacking", "currentscreen", "currentstrokeadjust",
    "currenttransfer", "currentundercolorremoval", "defaultmatrix", "definefont",
    "deletefile", "detach", "deviceinfo", "dictstack", "echo", "erasepage", "errordict",
    "execstack", "executeonly", "exp", "false", "filenameforall", "fileposition", "fork",
    "framedevice", "grestoreall", "handleerror", "initclip", "initgraphics", "initmatrix",
    "instroke", "inustroke", "join", "kshow", "ln", "lock", "log", "mark", "monitor",
    "noaccess", "notify", "nulldevice", "packedarray", "quit", "rand", "rcheck", "readonly",
    "realtime", "renamefile", "renderbands", "resetfile", "reversepath", "rootfont", "rrand",
    "run", "scheck", "setblackgeneration", "setcachelimit", "setcacheparams",
    "setcolorscreen", "setcolortransfer", "setfileposition", "setflat", "sethalftone",
    "sethalftonephase", "setmiterlimit", "setobjectformat", "setpacking", "setscreen",
    "setstrokeadjust", "settransfer", "setucacheparams", "setundercolorremoval", "sin",
    "sqrt", "srand", "stack", "status", "statusdict", "true", "ucachestatus", "undefinefont",
    "usertime", "ustrokepath", "version", "vmreclaim", "vmstatus", "wait", "wcheck",
    "xcheck", "yield", "defineuserobject", "undefineuserobject", "UserObjects",
    "cleardictstack", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N",
    "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "a", "b", "c", "d", "e", "f",
    "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x",
    "y", "z", "setvmthreshold", "<<", ">>", "currentcolorrendering", "currentdevparams",
    "currentoverprint", "currentpagedevice", "currentsystemparams", "currentuserparams",
    "defineresource", "findencoding", "gcheck", "glyphshow", "languagelevel", "product",
    "pstack", "resourceforall", "resourcestatus", "revision", "serialnumber",
    "setcolorrendering", "setdevparams", "setoverprint", "setsystemparams", "setuserparams",
    "startjob", "undefineresource", "GlobalFontDirectory", "ASCII85Decode", "ASCII85Encode",
    "ASCIIHexDecode", "ASCIIHexEncode", "CCITTFaxDecode", "CCITTFaxEncode", "DCTDecode",
    "DCTEncode", "LZWDecode", "LZWEncode", "NullEncode", "RunLengthDecode",
    "RunLengthEncode", "SubFileDecode", "CIEBasedA", "CIEBasedABC", "DeviceCMYK",
    "DeviceGray", "DeviceRGB", "Indexed", "Pattern", "Separation", "",
};

// Both pointers stay null until DPSInitSysNames has run, so code that indexes through them needs
// that call first.
const char *const *DPSSysNames = nullptr;
// This table starts at system-name index 256, so its element 0 is index 256 and a reader has to
// subtract 256 first.
const char *const *DPSSysNamesAux = nullptr;

// Only points the two public pointers at the constant tables. Calling it again does no harm, as it
// sets the same values.
void DPSInitSysNames(void)
{
    DPSSysNames = systemNames;
    DPSSysNamesAux = systemNamesAux;
}

// Reads the static tables directly, so it works before DPSInitSysNames. The result is a constant
// string that the caller must not free, or null when the index names nothing.
const char *DPSSystemNameText(long index)
{
    // Stops at 225 so that the empty name at 226 is reported as unknown and not as a name without
    // letters.
    if (index >= 0 && index <= 225)
        return systemNames[index];
    // The second range is shifted down by 256: index 260 reads element 4, which is the left
    // bracket.
    if (index >= 256 && index <= 477)
        return systemNamesAux[index - 256];
    // Negative numbers, the gap from 226 to 255 and everything from 478 up end here.
    return nullptr;
}

// Sorted by operator name for the binary search.
static const DPSAbbrevRec abbreviations[] = {
    {1, "add", "!+"},          {10, "ashow", "!a"},        {12, "awidthshow", "!A"},
    {13, "begin", "!B"},       {14, "bind", "!b"},         {20, "clip", "!CL"},
    {22, "closepath", "!c"},   {23, "concat", "!CC"},      {25, "copy", "!CP"},
    {39, "currentmatrix", "!CM"}, {40, "currentpoint", "!Cp"}, {43, "curveto", "!C"},
    {51, "def", "!D"},         {53, "dict", "!d"},         {62, "exch", "!E"},
    {63, "exec", "!e"},        {66, "fill", "!F"},         {67, "findfont", "!f"},
    {77, "grestore", "!G"},    {78, "gsave", "!g"},        {85, "ifelse", "!I"},
    {88, "index", "!i"},       {98, "length", "!LE"},      {99, "lineto", "!L"},
    {100, "load", "!l"},       {103, "makefont", "!MF"},   {104, "matrix", "!m"},
    {107, "moveto", "!M"},     {111, "newpath", "!N"},     {113, "null", "!n"},
    {117, "pop", "!p"},        {122, "rcurveto", "!RC"},   {127, "rectclip", "!R"},
    {128, "rectfill", "!RF"},  {129, "rectstroke", "!RS"}, {131, "repeat", "!RP"},
    {132, "restore", "!Rs"},   {133, "rlineto", "!r"},     {134, "rmoveto", "!RM"},
    {135, "roll", "!RL"},      {136, "rotate", "!RO"},     {137, "round", "!RN"},
    {138, "save", "!SV"},      {139, "scale", "!SC"},      {140, "scalefont", "!SF"},
    {142, "selectfont", "!s"}, {147, "setcmykcolor", "!Sc"}, {148, "setdash", "!SD"},
    {149, "setfont", "!Sf"},   {150, "setgray", "!Sg"},    {152, "sethsbcolor", "!Sh"},
    {153, "setlinecap", "!SL"}, {154, "setlinejoin", "!SJ"}, {155, "setlinewidth", "!SW"},
    {156, "setmatrix", "!SM"}, {157, "setrgbcolor", "!Sr"}, {158, "setshared", "!SS"},
    {160, "show", "!S"},       {161, "showpage", "!SP"},   {167, "stroke", "!ST"},
    {170, "systemdict", "!Sd"}, {173, "translate", "!T"},  {182, "userdict", "!u"},
    {186, "where", "!w"},      {187, "widthshow", "!W"},   {194, "xshow", "!X"},
    {195, "xyshow", "!x"},     {196, "yshow", "!Y"},
};

// The map size must stay above the largest systemNameIndex in the abbreviation table, now 196 for
// yshow, because DPSGetSysnameAbbrev writes to the map at those indices without a check.
enum { ABBREV_COUNT = sizeof abbreviations / sizeof abbreviations[0], ABBREV_MAP_SIZE = 212 };
// Adding or removing an entry stops the build until this number is changed too. It checks the
// count only; the sorting and the index of each entry have to be kept right by hand.
static_assert(ABBREV_COUNT == 68, "the abbreviation table has 68 entries");

// Hands out the table itself, not a copy. It stays valid for the whole run, is read-only, and
// comes in operator-name order, not index order.
void DPSFetchAbbrevList(const DPSAbbrevRec **list, int *count)
{
    *list = abbreviations;
    *count = ABBREV_COUNT;
}

// Finds the short form by system-name index. The table is sorted by name, so the first call builds
// a map from index to table position. For gsave, index 78, the map holds 19, and entry 19 gives
// !g.
const char *DPSGetSysnameAbbrev(int index)
{
    static unsigned short map[ABBREV_MAP_SIZE];
    static bool built = false;
    if (!built) {
        // 0xFFFF marks an index without a short form. Zero cannot do that job, because position 0
        // is a real entry, add.
        for (unsigned short &entry : map)
            entry = 0xFFFF;
        for (int i = 0; i < ABBREV_COUNT; i++)
            map[abbreviations[i].systemNameIndex] = (unsigned short)i;
        // Set after both loops, so later calls skip the building and go straight to the lookup.
        built = true;
    }
    // The range tests come first and guard the array access. Indices from 212 up, including the
    // whole second name table, have no short form.
    if (index < 0 || index >= ABBREV_MAP_SIZE || map[index] == 0xFFFF)
        return nullptr;
    return abbreviations[map[index]].abbrev;
}

// Finds the short form by operator name, for callers that have no index. The name must be a real
// string, since strcmp reads it at once, and the match is exact, including case.
const char *DPSGetOperatorAbbrev(const char *operatorName)
{
    // Both bounds are inclusive, so the search starts with positions 0 to 67.
    int low = 0, high = ABBREV_COUNT - 1;
    // An entry that is present lies between low and high on each turn. For gsave the probes are 33
    // rectfill, 16 fill, 24 load, 20 ifelse, 18 grestore and 19 gsave, which matches.
    while (low <= high) {
        int middle = (low + high) / 2;
        // strcmp compares byte by byte, so the table has to be sorted in that same order; an entry
        // out of place could be missed.
        int order = strcmp(operatorName, abbreviations[middle].operatorName);
        if (order == 0)
            return abbreviations[middle].abbrev;
        // The probed entry is left out of the next range on either side, so the range shrinks on
        // every turn and the loop ends.
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    // The bounds have crossed, so the operator has no short form. Setflat, for one, is a system
    // name that is not in the table.
    return nullptr;
}
