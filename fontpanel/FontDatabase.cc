// Building the font model: the FontFamily resources first, then the
// server's fonts, then the saved blends; and freeing it again.
#include "FontDatabasePrivate.h"
#include "PSResource.h"

#include <X11/Xresource.h>

#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>

// Builds the linked list of families and their faces from several sources in turn, and frees it
// again. BuildFontDatabase runs the sequence; resource entries and server fonts both end in
// AddFontRecord, which skips a FontName already present, so the earlier source wins. During the
// build db->buildIndex mirrors the lists in hash maps and the database-wide lookups use it;
// afterwards they walk the lists. Keys are interned names, hashed and compared as pointers, so
// looking up a string that was not interned finds nothing.
struct FSBBuildIndex {
    struct FaceKey {
        // The standard library has no hash for pairs, so the two pointer hashes are mixed here.
        // The family belongs in the key because different families can have faces of the same
        // name.
        std::size_t operator()(const std::pair<FontFamilyRec*, String>& k) const
        {
            return std::hash<FontFamilyRec*>()(k.first) * 31 + std::hash<String>()(k.second);
        }
    };
    std::unordered_map<String, FontFamilyRec*> families;
    std::unordered_map<std::pair<FontFamilyRec*, String>, FontFaceRec*, FaceKey> faces;
    std::unordered_map<String, std::pair<FontFamilyRec*, FontFaceRec*>> fontNames;
};

namespace {

void endBuildIndex(FSBFontDatabase db)
{
    delete db->buildIndex;
    db->buildIndex = nullptr;
}

void startBuildIndex(FSBFontDatabase db)
{
    // Drops an index still left from an earlier build, which would otherwise leak; with none, this
    // does nothing.
    endBuildIndex(db);
    db->buildIndex = new FSBBuildIndex;
    for (FontFamilyRec* family = db->families; family; family = family->next) {
        db->buildIndex->families.emplace(family->name, family);
        for (FontFaceRec* face = family->faces; face; face = face->next) {
            // emplace leaves an existing entry alone, so of two faces with the same faceName in
            // one family the first one met stays indexed.
            db->buildIndex->faces.emplace(std::make_pair(family, face->faceName), face);
            db->buildIndex->fontNames.emplace(face->fontName, std::make_pair(family, face));
        }
    }
}


String intern(const char* s)
{
    return FSBInternName(s);
}

// Links the new family at the head, so the list runs newest first until SortFamilies. The name
// must be interned already, as it is stored and indexed by pointer.
FontFamilyRec* addFamily(FSBFontDatabase db, String name)
{
    auto* family = reinterpret_cast<FontFamilyRec*>(XtCalloc(1, sizeof(FontFamilyRec)));
    family->name = name;
    if (db->typographicSort) {
        std::string key;
        MakeTypographicSortKey(name, &key);
        family->sortKey = XtNewString(key.c_str());
    } else {
        // Here the key is the name itself, not a copy, so whoever frees a sortKey must first
        // compare it with name.
        family->sortKey = name;
    }
    family->next = db->families;
    db->families = family;
    db->familyCount++;
    if (db->buildIndex)
        db->buildIndex->families.emplace(name, family);
    return family;
}

// A value of the FontFamily list up to the next comma that is not escaped;
// "\\" stands for a backslash and "\," for a comma.
const char* readListItem(const char* p, std::string* item)
{
    item->clear();
    for (; *p && *p != ','; p++) {
        // "Semi\,Bold,X" gives the item "Semi,Bold" and stops at the comma before X. A backslash
        // before any other character is kept as it is.
        if (*p == '\\' && (p[1] == '\\' || p[1] == ','))
            p++;
        *item += *p;
    }
    // Points at the comma or the final null, not past it, so that the caller can tell whether
    // another item follows.
    return p;
}

// The server's multiple-master data of font number index.
FSBBlendSource serverBlendData(FSBFontDatabase db, int index, bool resident)
{
    FSBBlendSource s;
    int failed = 0;
    db->serverProcs->getBlendedFontInfo(db->context, index, !resident, db->oldServer, &s.numAxes,
                                        &s.numDesigns, s.axisText, s.positions, s.pointCounts,
                                        s.designPoints, s.normalizedPoints, &failed);
    // The server filled this text, so its end is forced before it is read as a string.
    s.axisText[sizeof s.axisText - 1] = '\0';
    // No axes is how a failure reaches AddFontRecord, which takes the data only when numAxes is
    // above 0.
    if (failed)
        s.numAxes = 0;
    return s;
}

}  // namespace

void _FSBWarning(FSBFontDatabase db, const char* name, const char* type, const char* text,
                 const char* param)
{
    String params[1] = {const_cast<String>(param ? param : "")};
    Cardinal count = param ? 1 : 0;
    // Without a box there is no application context to find, so the warning goes through Xt's
    // default one.
    if (db && db->box)
        XtAppWarningMsg(XtWidgetToApplicationContext(db->box), const_cast<String>(name),
                        const_cast<String>(type), const_cast<String>("FontSelectionBoxError"),
                        const_cast<String>(text), params, &count);
    else
        XtWarningMsg(const_cast<String>(name), const_cast<String>(type),
                     const_cast<String>("FontSelectionBoxError"), const_cast<String>(text), params,
                     &count);
}

XmString _FSBCreateSharedCS(const char* text, Widget w)
{
    // Motif's own conversion makes a new compound string each time; the
    // model's labels are shared by text and live for the process.
    static auto& shared = *new std::unordered_map<String, XmString>;  // never freed, as the labels
    // Nothing is stored for a missing widget or a failed conversion, so a later call with the same
    // text can still succeed.
    if (!w)
        return nullptr;
    String key = FSBInternName(text);
    auto found = shared.find(key);
    if (found != shared.end())
        return found->second;
    XmString result = nullptr;
    XrmValue from, to;
    from.addr = const_cast<XPointer>(text);
    from.size = static_cast<unsigned>(strlen(text) + 1);
    to.addr = reinterpret_cast<XPointer>(&result);
    to.size = sizeof result;
    if (!XtConvertAndStore(w, XmRString, &from, XmRXmString, &to) || !result)
        return nullptr;
    // The conversion's own result goes when the widget does; the shared
    // copy lives for the process.
    result = XmStringCopy(result);
    shared[key] = result;
    return result;
}

FontFamilyRec* FSBFindFamily(FSBFontDatabase db, String name)
{
    if (db->buildIndex) {
        auto found = db->buildIndex->families.find(name);
        return found == db->buildIndex->families.end() ? nullptr : found->second;
    }
    for (FontFamilyRec* f = db->families; f; f = f->next)
        if (f->name == name)
            return f;
    return nullptr;
}

FontFaceRec* FSBFindFace(FontFamilyRec* family, String faceName)
{
    for (FontFaceRec* f = family->faces; f; f = f->next)
        if (f->faceName == faceName)
            return f;
    return nullptr;
}

FontFaceRec* _FSBIndexedFace(FSBFontDatabase db, FontFamilyRec* family, String faceName)
{
    if (!db->buildIndex)
        return FSBFindFace(family, faceName);
    auto found = db->buildIndex->faces.find(std::make_pair(family, faceName));
    return found == db->buildIndex->faces.end() ? nullptr : found->second;
}

// familyReturn is written only when the font is found; a caller that reads it after a null result
// must have set it beforehand.
FontFaceRec* FSBFindFontName(FSBFontDatabase db, String fontName, FontFamilyRec** familyReturn)
{
    if (db->buildIndex) {
        auto found = db->buildIndex->fontNames.find(fontName);
        if (found == db->buildIndex->fontNames.end())
            return nullptr;
        if (familyReturn)
            *familyReturn = found->second.first;
        return found->second.second;
    }
    for (FontFamilyRec* family = db->families; family; family = family->next)
        for (FontFaceRec* face = family->faces; face; face = face->next)
            if (face->fontName == fontName) {
                if (familyReturn)
                    *familyReturn = family;
                return face;
            }
    return nullptr;
}

// The value alternates face and FontName: with familyName Times,
// "Roman,Times-Roman,Bold,Times-Bold" adds Times-Roman with the full name "Times Roman" and
// Times-Bold with "Times Bold". An empty FontName skips that pair and reading goes on.
void AddFamilyResource(FSBFontDatabase db, String familyName, const char* value)
{
    std::string face, fontName;
    const char* p = value;
    for (;;) {
        p = readListItem(p, &face);
        if (*p != ',')
            return;  // a face without its FontName ends the list
        p = readListItem(p + 1, &fontName);
        if (!fontName.empty()) {
            std::string fullName = std::string(familyName) + " " + face;
            AddFontRecord(db, 0, fontName.c_str(), familyName, fullName.c_str(), face.c_str(),
                          False);
        }
        if (*p != ',')
            return;
        p++;
    }
}

// Adds one font, creating its family when needed. familyName, fullName and faceOrWeight are read
// only when fromServer is False; for a server font they may be null, and serverIndex fetches the
// names instead.
void AddFontRecord(FSBFontDatabase db, int serverIndex, const char* fontNameText,
                   const char* familyName, const char* fullName, const char* faceOrWeight,
                   Boolean fromServer)
{
    String fontName = intern(fontNameText);
    if (FontFaceRec* known = FSBFindFontName(db, fontName, nullptr)) {
        // Listed once, from the first source; the server only tells that
        // it already holds the font.
        if (fromServer)
            known->resident = True;
        return;
    }

    String family, faceName;
    char* ownedFullName;
    FSBBlendSource blend;
    // An ordinary server font keeps this value to the end, which means no blend data and no
    // warning.
    FSBBlendParse blendResult = FSBBlendParse::Syntax;
    if (!fromServer) {
        family = intern(familyName);
        faceName = intern(faceOrWeight);
        ownedFullName = XtNewString(fullName);
        blendResult = _FSBReadBlendDataFromResources(db, fontName, &blend);
    } else {
        char familyText[FSB_SERVER_NAME_SIZE] = {}, fullText[FSB_SERVER_NAME_SIZE] = {},
             weightText[FSB_SERVER_NAME_SIZE] = {};
        int blended = 0, resident = 0, failed = 0;
        db->serverProcs->getFontInfo(db->context, serverIndex, db->oldServer, familyText, fullText,
                                     weightText, &blended, &resident, &failed);
        // Nothing has been allocated or linked yet, so a font the server cannot describe is simply
        // left out.
        if (failed)
            return;
        familyText[FSB_SERVER_NAME_SIZE - 1] = fullText[FSB_SERVER_NAME_SIZE - 1] =
            weightText[FSB_SERVER_NAME_SIZE - 1] = '\0';
        std::string serverFamily = familyText, serverFull = fullText;
        // Fills the gaps before a face name is derived: with both names empty the FontName serves
        // as both, with one empty the other stands in for it.
        if (serverFamily.empty() && serverFull.empty())
            serverFamily = serverFull = fontName;
        else if (serverFamily.empty())
            serverFamily = serverFull;
        else if (serverFull.empty())
            serverFull = serverFamily;
        DeriveFaceName(fontName, serverFamily.c_str(), serverFull.c_str(), weightText, &family,
                       &ownedFullName, &faceName);
        if (blended) {
            blend = serverBlendData(db, serverIndex, resident);
            blendResult = blend.numAxes > 0 ? FSBBlendParse::Ok : FSBBlendParse::Syntax;
        }
    }

    FontFamilyRec* familyRec = FSBFindFamily(db, family);
    if (!familyRec)
        familyRec = addFamily(db, family);

    auto* face = reinterpret_cast<FontFaceRec*>(XtCalloc(1, sizeof(FontFaceRec)));
    face->fontName = fontName;
    face->faceName = faceName;
    face->label = _FSBCreateSharedCS(faceName, db->box);
    // The face takes over this allocation; FreeFaceContents releases it.
    face->fullName = ownedFullName;
    // A font from the resources starts out False and turns True if the server lists it later in
    // the build.
    face->resident = fromServer;

    if (blendResult == FSBBlendParse::Ok)
        face->blendData = _FSBMakeBlendData(blend);
    // Two cases warn: the data was too large to read, or it was read but no record could be made
    // from it. The face is linked either way.
    if (blendResult == FSBBlendParse::TooLarge ||
        (blendResult == FSBBlendParse::Ok && !face->blendData))
        _FSBWarning(db, "addFontRecord", "badBlendData",
                    "Multiple master data of font %s are malformed or too large; the font is shown "
                    "without its axes",
                    fontName);

    face->next = familyRec->faces;
    familyRec->faces = face;
    familyRec->faceCount++;
    // The index must follow every insertion, or a repeat of this FontName later in the build would
    // be added twice.
    if (db->buildIndex) {
        db->buildIndex->faces.emplace(std::make_pair(familyRec, faceName), face);
        db->buildIndex->fontNames.emplace(fontName, std::make_pair(familyRec, face));
    }
}

// The order of the steps decides which source wins for a font listed twice. familyCount restarts
// at 0 but db->families is not cleared, so the count is right only when the list starts empty, as
// FreeFontDatabase leaves it.
void BuildFontDatabase(FSBFontDatabase db)
{
    db->familyCount = 0;
    startBuildIndex(db);
    char** names = nullptr;
    char** values = nullptr;
    int n = ListPSResourceFiles(db->resourcePathOverride, db->defaultResourcePath, PSResFontFamily,
                                nullptr, &names, &values);
    for (int i = 0; i < n; i++)
        AddFamilyResource(db, intern(names[i]), values[i]);
    if (n > 0) {
        PSResFree(names);
        PSResFree(values);
    }
    FreePSResourceStorage(0);

    if (db->serverProcs) {
        if (db->getServerFonts) {
            int count = 0, total = 0;
            db->serverProcs->enumFonts(db->context, &count, &total);
            if (count > 0 && total > 0) {
                // The names end where the server said they end, whatever
                // it wrote into the buffer.
                std::string buffer(static_cast<std::size_t>(total), '\0');
                db->serverProcs->getAllFontNames(db->context, count, total, &buffer[0]);
                const char* p = buffer.c_str();
                const char* end = p + strlen(p);
                // i is the index the server is asked about, so it also counts empty names: "A  B",
                // with two blanks, adds A with index 0 and B with index 2.
                for (int i = 0; i < count && p < end; i++) {
                    const char* blank =
                        static_cast<const char*>(memchr(p, ' ', static_cast<std::size_t>(end - p)));
                    const char* stop = blank ? blank : end;
                    if (stop > p)
                        AddFontRecord(db, i, std::string(p, stop).c_str(), nullptr, nullptr,
                                      nullptr, True);
                    p = blank ? blank + 1 : end;
                }
            }
        }
        // Comes after the loop, because AddFontRecord still queries the server for each font
        // there.
        db->serverProcs->freeFontInfo(db->context);
    }
    SortFamilies(db);
    // Saved blends attach to faces, so every font must be in the model first. The index is dropped
    // only after this, so lookups during loading can still use it.
    LoadBlendFile(db);
    endBuildIndex(db);
}

// Frees only what the face owns. fontName, faceName and label are shared for the life of the
// process and must not be freed here; the record itself is left to the caller.
void FreeFaceContents(FontFaceRec* face)
{
    _FSBFreeBlendData(face->blendData);
    face->blendData = nullptr;
    XtFree(face->fullName);
    face->fullName = nullptr;
}

void FreeFontDatabase(FSBFontDatabase db)
{
    // The index points at the records freed below, so it goes first.
    endBuildIndex(db);
    for (FontFamilyRec* family = db->families; family;) {
        for (FontFaceRec* face = family->faces; face;) {
            FontFaceRec* next = face->next;
            FreeFaceContents(face);
            XtFree(reinterpret_cast<char*>(face));
            face = next;
        }
        FontFamilyRec* next = family->next;
        // A key equal to name is the interned string and must survive. After sorting the key is
        // normally gone, and XtFree accepts null.
        if (family->sortKey != family->name)
            XtFree(family->sortKey);
        XtFree(reinterpret_cast<char*>(family));
        family = next;
    }
    db->families = nullptr;
    db->familyCount = 0;
}
