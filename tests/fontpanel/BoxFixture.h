// What the font selection box's tests share: the box's resource file merged
// into the display's resources, a resource directory of URW fonts (FontFamily,
// FontAFM and FontOutline entries, the outlines as PFA made by t1ascii), the
// box's callbacks written down as lines, and a text context that receives
// what the box sends as PostScript text.
#ifndef TESTS_FONTPANEL_BOXFIXTURE_H
#define TESTS_FONTPANEL_BOXFIXTURE_H

#include "FontSelectionBox.h"
#include "FontSelectionBoxResources.h"
#include "Harness.h"
#include "ResourceFiles.h"

#include <Xm/List.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace boxtest {

const char* const urwAfm = "/usr/share/fonts/type1/urw-base35/";
const char* const urwPfb = "/usr/share/fonts/X11/Type1/";

// The box's own resource lines, as an application's fallback resources
// would bring them.
inline void mergeBoxResources(Widget w)
{
    XrmDatabase db = XtDatabase(XtDisplay(w));
    for (const char* const* line = fontSelectionBoxResourceLines; *line; line++)
        XrmPutLineResource(&db, *line);
}

// fonts/NAME.pfa from the URW font's PFB, through t1ascii.
inline std::string pfaOf(const TempTree& tree, const std::string& urwName, const std::string& name)
{
    std::string out = tree.path("fonts/" + name + ".pfa");
    tree.mkdir("fonts");
    harness::ChildResult r = harness::runChild({"t1ascii", std::string(urwPfb) + urwName + ".pfb", out});
    if (!r.exited || r.exitCode != 0)
        fprintf(stderr, "t1ascii failed: %s\n", r.output.c_str());
    return out;
}

struct Face {
    std::string face, fontName;
};
struct Family {
    std::string name;
    std::vector<Face> faces;
};

// Font programs that cannot be drawn, each in a family of its own: a box,
// its sampler and its creator drop such a font, tell the user when it was
// the one shown, and go on.
struct DamagedFont {
    std::string what, family, fontName, file, program;
};

inline std::string pfbOf(const std::string& text)
{
    std::string pfb = "\x80\x01";
    for (int shift = 0; shift < 32; shift += 8)
        pfb += char((text.size() >> shift) & 0xff);
    return pfb + text + "\x80\x03";
}

inline std::vector<DamagedFont> damagedFonts()
{
    const std::string header = "%!PS-AdobeFont-1.0: ";
    return {
        {"a program that fails half-way", "Broken", "Broken-Font", "Broken-Font.pfa",
         header + "Broken-Font\n10 dict begin\n/FontName /Broken-Font def\nthisIsNoOperator\nend\n"},
        {"a program that ends inside a procedure", "Open Procedure", "Open-Procedure",
         "Open-Procedure.pfa", header + "Open-Procedure\n/x {"},
        {"a PFB whose text ends inside a procedure", "Open Binary", "Open-Binary", "Open-Binary.pfb",
         pfbOf(header + "Open-Binary\n/x {")},
        {"a program that loops for ever", "Looping Program", "Looping-Program",
         "Looping-Program.pfa", header + "Looping-Program\n{ } loop\n"},
        {"an outline that loops for ever", "Looping Outline", "Looping-Outline",
         "Looping-Outline.pfa",
         header + "Looping-Outline\n10 dict begin /FontName /Looping-Outline def /FontType 3 def\n"
                  "/FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def\n"
                  "/Encoding StandardEncoding def /BuildChar { pop pop { } loop } bind def\n"
                  "currentdict end dup /FontName get exch definefont pop\n"},
    };
}

// Writes the damaged fonts below fonts/ in the tree; their FontOutline entries.
inline std::vector<std::pair<std::string, std::string>> writeDamagedFonts(const TempTree& tree)
{
    std::vector<std::pair<std::string, std::string>> outlines;
    for (const DamagedFont& font : damagedFonts())
        outlines.push_back({font.fontName, tree.write("fonts/" + font.file, font.program)});
    return outlines;
}

// Their families, one face each.
inline std::vector<Family> damagedFamilies()
{
    std::vector<Family> families;
    for (const DamagedFont& font : damagedFonts())
        families.push_back({font.family, {{"Regular", font.fontName}}});
    return families;
}

// A PSres.upr listing the families, the URW AFM file of every face whose
// FontName is a URW font, and the given outlines.
inline std::string uprText(const std::vector<Family>& families,
                           const std::vector<std::pair<std::string, std::string>>& outlines = {},
                           const std::string& extraSections = "", const std::string& extraTypes = "")
{
    std::string text = "PS-Resources-1.0\nFontAFM\nFontFamily\nFontOutline\n" + extraTypes + ".\n";
    text += "FontAFM\n";
    for (const Family& f : families)
        for (const Face& face : f.faces)
            text += face.fontName + "=" + urwAfm + face.fontName + ".afm\n";
    text += ".\nFontFamily\n";
    for (const Family& f : families) {
        text += f.name + "=";
        for (std::size_t i = 0; i < f.faces.size(); i++)
            text += (i ? "," : "") + f.faces[i].face + "," + f.faces[i].fontName;
        text += "\n";
    }
    text += ".\nFontOutline\n";
    for (const auto& o : outlines)
        text += o.first + "=" + o.second + "\n";
    return text + ".\n" + extraSections;
}

// Stand-ins for two multiple-master faces, enough for the box's lists and
// the creator's axes: VorelMM-Regular of two axes and VorelMM-Bold of four.
const char* const stubMMTypes = "FontAxes\nFontBlendMap\nFontBlendPositions\n";
const char* const stubMMSections =
    "FontAxes\nVorelMM-Regular=/Weight /Width\nVorelMM-Bold=/Weight /Width /OpticalSize /Slant\n.\n"
    "FontBlendMap\nVorelMM-Regular=[[100 0][900 1]] [[300 0][700 1]]\n"
    "VorelMM-Bold=[[100 0][900 1]] [[300 0][700 1]] [[6 0][72 1]] [[0 0][12 1]]\n.\n"
    "FontBlendPositions\nVorelMM-Regular=[0 0] [1 0] [0 1] [1 1]\n"
    "VorelMM-Bold=[0 0 0 0] [1 0 0 0] [0 1 0 0] [0 0 1 0] [0 0 0 1]\n.\n";

// Writes the stand-in faces' files and a PSres.upr of the families with
// their axes.
inline void writeStubMMTree(const TempTree& tree, const std::vector<Family>& families)
{
    std::vector<std::pair<std::string, std::string>> outlines;
    for (const char* name : {"VorelMM-Regular", "VorelMM-Bold"}) {
        std::string file = std::string("fonts/") + name + ".pfa";
        tree.write(file, std::string("%!PS-AdobeFont-1.0: ") + name + "\n");
        outlines.push_back({name, tree.path(file)});
    }
    tree.write("PSres.upr", uprText(families, outlines, stubMMSections, stubMMTypes));
}

// The callbacks of a box written down one line each:
// "REASON family/face/blend size name [afm]" with "*" for multiple and "-"
// for none.
struct Recorder {
    std::vector<std::string> lines;
    bool refuse = false;          // the validate callback clears doit
    std::string faceToChoose;     // the face select callback names it
    bool dropLibraryStorage = false;  // the resource library frees all it read first

    static std::string field(const char* value, int status)
    {
        if (status == FSBMultiple)
            return "*";
        return value && status == FSBOne ? value : "-";
    }
    static std::string format(const FSBCallbackRec& r)
    {
        static const char* const reasons[] = {"ok", "apply", "reset", "cancel", "changed"};
        std::ostringstream out;
        out << reasons[r.reason] << " " << field(r.family, r.familyStatus) << "/" << field(r.face, r.faceStatus);
        if (r.blend)
            out << "/" << r.blend;
        out << " ";
        if (r.sizeStatus == FSBMultiple)
            out << "*";
        else if (r.sizeStatus == FSBOne)
            out << r.size;
        else
            out << "-";
        out << " " << field(r.name, r.nameStatus);
        if (r.baseName)
            out << " base=" << r.baseName;
        if (r.afmPresent)
            out << " afm=" << r.afmFile;
        return out.str();
    }
    static void record(Widget, XtPointer data, XtPointer call)
    {
        auto* self = static_cast<Recorder*>(data);
        if (self->dropLibraryStorage)
            FreePSResourceStorage(1);
        self->lines.push_back(format(*static_cast<FSBCallbackRec*>(call)));
    }
    static void validate(Widget, XtPointer data, XtPointer call)
    {
        auto* self = static_cast<Recorder*>(data);
        auto* r = static_cast<FSBCallbackRec*>(call);
        self->lines.push_back("validate " + format(*r).substr(format(*r).find(' ') + 1));
        if (self->refuse)
            r->doit = False;
    }
    static void faceSelect(Widget, XtPointer data, XtPointer call)
    {
        auto* self = static_cast<Recorder*>(data);
        auto* r = static_cast<FSBFaceSelectCallbackRec*>(call);
        std::string line = "faces";
        for (int i = 0; i < r->numAvailableFaces; i++)
            line += std::string(" ") + r->availableFaces[i];
        line += std::string(" current=") + (r->currentFace ? r->currentFace : "-");
        self->lines.push_back(line);
        for (int i = 0; i < r->numAvailableFaces; i++)
            if (self->faceToChoose == r->availableFaces[i])
                r->newFace = r->availableFaces[i];
    }
    // Callback lists to create a box with, so that the notices of its
    // initialize are recorded too.
    std::vector<Arg> callbackArgs()
    {
        static_assert(sizeof(XtArgVal) >= sizeof(XtCallbackList), "a callback list fits an argument");
        records[0] = {record, this};
        validates[0] = {validate, this};
        faceSelects[0] = {faceSelect, this};
        std::vector<Arg> args;
        for (const char* list : std::initializer_list<const char*>{XtNokCallback, XtNapplyCallback, XtNresetCallback,
                                                                   XtNcancelCallback, XtNvalueChangedCallback})
            args.push_back({const_cast<String>(list), reinterpret_cast<XtArgVal>(records)});
        args.push_back({const_cast<String>(XtNvalidateCallback), reinterpret_cast<XtArgVal>(validates)});
        args.push_back({const_cast<String>(XtNfaceSelectCallback), reinterpret_cast<XtArgVal>(faceSelects)});
        return args;
    }
    XtCallbackRec records[2] = {};
    XtCallbackRec validates[2] = {};
    XtCallbackRec faceSelects[2] = {};
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
};

// A text context: what the box sends arrives here as PostScript text.
struct TextCapture {
    static std::string& text()
    {
        static std::string t;
        return t;
    }
    static void textProc(DPSContext, const char* buf, unsigned int count) { text().append(buf, count); }
    // Results asked of a text context do not come: the wraps keep what
    // their callers put there.
    static void errorProc(DPSContext, int, unsigned long, unsigned long) {}
    static DPSContext make()
    {
        DPSInitialize();
        return DPSCreateTextContext(textProc, errorProc);
    }
    static std::string take()
    {
        std::string out;
        out.swap(text());
        return out;
    }
};

inline std::vector<std::string> rows(Widget box, const char* listChild)
{
    Widget list = nullptr;
    XtVaGetValues(box, listChild, &list, nullptr);
    return harness::listItems(list);
}

inline std::vector<std::string> selectedRows(Widget box, const char* listChild)
{
    Widget list = nullptr;
    XtVaGetValues(box, listChild, &list, nullptr);
    return harness::selectedListItems(list);
}

// Picks a row as a click does: the list's browse callbacks run.
inline void pickRow(Widget box, const char* listChild, int row)
{
    Widget list = nullptr;
    XtVaGetValues(box, listChild, &list, nullptr);
    XmListSelectPos(list, row, True);
}

inline Widget child(Widget box, const char* resource)
{
    Widget w = nullptr;
    XtVaGetValues(box, resource, &w, nullptr);
    return w;
}

}  // namespace boxtest

#endif
