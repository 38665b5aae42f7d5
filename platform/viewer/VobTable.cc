// The "Vob" and "PDModel" tables over the document model. A wrong object
// or handle raises error 3 as the viewer would; the raise happens only
// once the C++ objects of the call are gone (Checked).

#include <string.h>

#include <algorithm>

#include "ViewerHost.h"

namespace folioma {

namespace {

// The host is looked up anew on each call, so the functions below keep no pointer to it; what they
// share between calls is in the three globals gWords, gFinders and gPieces.
ViewerHost &Host() { return ViewerHost::current(); }
DocModel &Docs() { return ViewerHost::current().docs; }

// Runs body; an error it throws, or one of qpdf's, becomes a raise in the
// calling plug-in's guarded section.
template <typename Body>
auto Checked(Body body) -> decltype(body()) {
  // The code is copied out of the exception into a plain integer, so that nothing of the exception
  // is needed once its handler has ended.
  int32_t code = kBadObject;
  try {
    return body();
  } catch (const RaisedError &e) {
    code = e.code;
  } catch (const std::exception &) {
    code = kBadObject;
  }
  // Reached only after a throw: the locals of body and the exception itself are destroyed by now,
  // so a jump out of raise skips no destructor. An instance with a result has nothing to return
  // after this line and relies on raise not coming back.
  Host().raise(code);
}

// Call this, and the Need functions that use it, only under Checked; elsewhere the C++ exception
// would run on into the plug-in that made the call.
[[noreturn]] void Fail() { throw RaisedError{kBadObject}; }

// Gives the object behind a handle by reference, not a copy, or fails when the model does not know
// the handle.
QPDFObjectHandle &Need(VobObj obj) {
  QPDFObjectHandle *h = Docs().handle(obj);
  if (h == nullptr) Fail();
  return *h;
}

// For qpdf a stream is not a dictionary, so a stream's handle fails here too.
QPDFObjectHandle &NeedDict(VobObj obj) {
  QPDFObjectHandle &h = Need(obj);
  if (!h.isDictionary()) Fail();
  return h;
}

// A document goes by several handles: vob for the Vob table, pd for the PDModel table and view for
// most calls into the model. This and NeedPDDoc turn the first two into the Document, from which
// callers take the view.
Document &NeedVobDoc(VobDoc doc) {
  Document *d = Docs().byVob(doc);
  if (d == nullptr) Fail();
  return *d;
}

Document &NeedPDDoc(PDDoc doc) {
  Document *d = Docs().byPD(doc);
  if (d == nullptr) Fail();
  return *d;
}

// The page is read and checked on its first use: damage there raises.
Document &NeedPage(PDPage page, int *index) {
  Document *d = Docs().byPage(page, index);
  if (d == nullptr) Fail();
  // The value is dropped on purpose: the access itself reads the page, and what it throws reaches
  // the caller's Checked. Without this line damage would show up only later, or not at all.
  d->pages[(size_t)*index];
  return *d;
}

std::string Name(ASAtom atom) { return Host().atoms.name(atom); }

// ---- Vob ------------------------------------------------------------------

int32_t VobGetType(VobObj obj) {
  return Checked([&] {
    // Id 0 goes straight to type(); another id has to resolve first, or the call raises.
    if (obj.id != 0) Need(obj);
    return Docs().type(obj);
  });
}

VobDoc VobGetDoc(VobObj obj) {
  return Checked([&] {
    Need(obj);
    return Docs().docOf(obj);
  });
}

VobObj VobNewNull(void) { return Docs().newNull(); }

VobObj VobNewBoolean(VobDoc doc, ASBool indirect, ASBool value) {
  return Checked([&] {
    // Called for its check alone, as the model takes the handle itself.
    NeedVobDoc(doc);
    return Docs().newBoolean(doc, value != 0, indirect != 0);
  });
}

VobObj VobNewString(VobDoc doc, ASBool indirect, const char *bytes, uint32_t length) {
  return Checked([&] {
    NeedVobDoc(doc);
    // A null pointer is accepted only with length 0 and then makes an empty string. The length
    // decides what is copied, so zero bytes inside the string are kept.
    if (bytes == nullptr && length > 0) Fail();
    return Docs().newString(doc, std::string(bytes != nullptr ? bytes : "", length),
                            indirect != 0);
  });
}

// The last argument is ignored; a dictionary grows as keys are put into it.
VobObj VobNewDict(VobDoc doc, ASBool indirect, uint32_t) {
  return Checked([&] {
    NeedVobDoc(doc);
    return Docs().newDict(doc, indirect != 0);
  });
}

ASBool VobBooleanValue(VobObj obj) {
  return Checked([&]() -> ASBool {
    QPDFObjectHandle &h = Need(obj);
    if (!h.isBool()) Fail();
    return h.getBoolValue();
  });
}

ASAtom VobNameValue(VobObj obj) {
  return Checked([&] {
    QPDFObjectHandle &h = Need(obj);
    if (!h.isName()) Fail();
    // qpdf gives names with their slash and atoms go without it: "/Link" is interned as "Link".
    return Host().atoms.intern(h.getName().substr(1));
  });
}

// The bytes stay valid while the handle table holds the string.
const char *VobStringValue(VobObj obj, uint32_t *length) {
  return Checked([&] {
    QPDFObjectHandle &h = Need(obj);
    if (!h.isString()) Fail();
    const std::string &bytes = Docs().stringBytes(obj);
    // The length is optional, but a string may hold zero bytes, and a caller that does not ask for
    // it sees only the part before the first one.
    if (length != nullptr) *length = (uint32_t)bytes.size();
    return bytes.c_str();
  });
}

VobObj VobDictGet(VobObj dict, ASAtom key) {
  return Checked([&] {
    NeedDict(dict);
    return Docs().getAtom(dict, key);
  });
}

void VobDictPut(VobObj dict, ASAtom key, VobObj value) {
  Checked([&] {
    NeedDict(dict);
    // A value with id 0 skips the check and is left to putAtom; another id must resolve before the
    // dictionary is touched.
    if (value.id != 0) Need(value);
    Docs().putAtom(dict, key, value);
    // Logged after the change, so a put that raised leaves no entry.
    Host().log.push_back("put " + Name(key));
  });
}

void VobDictRemove(VobObj dict, ASAtom key) {
  Checked([&] {
    NeedDict(dict);
    Docs().removeAtom(dict, key);
    Host().log.push_back("remove " + Name(key));
  });
}

ASBool VobDictKnown(VobObj dict, ASAtom key) {
  return Checked([&]() -> ASBool {
    NeedDict(dict);
    // The test is on the type of the value, not on the presence of the key: a key stored with null
    // answers false.
    return Docs().type(Docs().getAtom(dict, key)) != kVobNull;
  });
}

VobObj VobDocGetRoot(VobDoc doc) {
  return Checked([&] { return Docs().catalog(NeedVobDoc(doc).view); });
}

// ---- PDModel: actions and annotations ------------------------------------------

PDAction PDActionNew(PDDoc doc, ASAtom type) {
  return Checked([&] {
    Document &d = NeedPDDoc(doc);
    // With the atom "URI" the result is a dictionary with Type /Action and S /URI. The entries go
    // in through the model directly, not through VobDictPut and its log line.
    VobObj action = Docs().newDict(d.vob);
    Docs().put(action, "Type", Docs().newName(d.vob, "Action"));
    Docs().put(action, "S", Docs().newName(d.vob, Name(type)));
    return action;
  });
}

// Actions and annotations are their dictionaries.
ASBool PDActionIsValid(PDAction action) {
  // A bad handle answers false here and does not raise, so plug-ins can use this as a test. Only
  // the kind of object counts; neither S nor Subtype is looked at.
  QPDFObjectHandle *h = Docs().handle(action);
  return h != nullptr && h->isDictionary();
}

ASAtom PDActionGetSubtype(PDAction action) {
  return Checked([&] {
    NeedDict(action);
    return Host().atoms.intern(Docs().text(Docs().get(action, "S")));
  });
}

// Hands back the same handle once it is known to resolve. It does not ask for a dictionary, and it
// serves PDActionFromVobObj and PDAnnotGetVobObj as well.
VobObj PDActionGetVobObj(PDAction action) {
  return Checked([&] {
    Need(action);
    return action;
  });
}

PDAction PDActionFromVobObj(VobObj obj) { return PDActionGetVobObj(obj); }

ASBool PDAnnotIsValid(PDAnnot annot) { return PDActionIsValid(annot); }

ASAtom PDAnnotGetSubtype(PDAnnot annot) {
  return Checked([&] {
    NeedDict(annot);
    VobObj subtype = Docs().get(annot, "Subtype");
    // A missing Subtype, or one that is not a name, gives ASAtomNull instead of a raise.
    return Docs().type(subtype) == kVobName ? Host().atoms.intern(Docs().text(subtype))
                                            : ASAtomNull;
  });
}

void PDAnnotGetRect(PDAnnot annot, FixedRect *rect) {
  Checked([&] {
    NeedDict(annot);
    *rect = Docs().annotRect(annot);
  });
}

// Compares identity, not contents: two separate dictionaries with equal entries differ. Bad
// handles do not raise; two of them count as equal, and a bad one never equals a good one.
ASBool PDAnnotEqual(PDAnnot a, PDAnnot b) {
  QPDFObjectHandle *ha = Docs().handle(a);
  QPDFObjectHandle *hb = Docs().handle(b);
  if (ha == nullptr || hb == nullptr) return ha == hb;
  return ha->isSameObjectAs(*hb);
}

VobObj PDAnnotGetVobObj(PDAnnot annot) { return PDActionGetVobObj(annot); }

// A border record of all zeros means no visible border.
void PDLinkAnnotSetBorder(PDAnnot link, const PDLinkBorder *border) {
  Checked([&] {
    QPDFObjectHandle &h = NeedDict(link);
    static const PDLinkBorder zero = {};
    // The record is only tested for being zero throughout; its values are not carried over. One
    // nonzero byte is enough for "[0 0 1]", a border of width 1, and all zeros give "[0 0 0]".
    int width = memcmp(border, &zero, sizeof zero) == 0 ? 0 : 1;
    h.replaceKey("/Border", QPDFObjectHandle::parse("[0 0 " + std::to_string(width) + "]"));
  });
}

void PDLinkAnnotSetAction(PDAnnot link, PDAction action) {
  Checked([&] {
    NeedDict(link);
    NeedDict(action);
    Docs().put(link, "A", action);
  });
}

PDAction PDLinkAnnotGetAction(PDAnnot link) {
  return Checked([&] {
    NeedDict(link);
    // The entry is returned unchecked; PDActionIsValid tells whether it is a dictionary.
    return Docs().get(link, "A");
  });
}

// ---- PDModel: documents and pages ---------------------------------------------

VobDoc PDDocGetVobDoc(PDDoc doc) {
  return Checked([&] { return NeedPDDoc(doc).vob; });
}

int32_t PDDocGetNumPages(PDDoc doc) {
  return Checked([&] { return (int32_t)NeedPDDoc(doc).pages.size(); });
}

PDPage PDDocAcquirePage(PDDoc doc, int32_t index) {
  return Checked([&] {
    Document &d = NeedPDDoc(doc);
    // Pages count from 0: a document of 3 pages takes 0 to 2, and 3 raises.
    if (index < 0 || index >= (int32_t)d.pages.size()) Fail();
    return Docs().page(d.view, index);
  });
}

// The permission bits of the file's encryption: 4 print, 8 change the
// document, 16 copy text, 32 annotate; all of them for a file without.
uint32_t PDDocGetPermissions(PDDoc doc) {
  return Checked([&] {
    Document &d = NeedPDDoc(doc);
    // Bits are only cleared from here on, so those without a test below stay set. A file that
    // refuses just printing gives 0xfffffffb.
    uint32_t bits = 0xffffffffu;
    if (d.qpdf && d.qpdf->isEncrypted()) {
      if (!d.qpdf->allowPrintLowRes()) bits &= ~4u;
      if (!d.qpdf->allowModifyOther()) bits &= ~8u;
      if (!d.qpdf->allowExtractAll()) bits &= ~16u;
      if (!d.qpdf->allowModifyAnnotation()) bits &= ~32u;
    }
    return bits;
  });
}

// Acquiring a page leaves nothing to give back, so a release changes nothing.
void PDPageRelease(PDPage) {}

PDDoc PDPageGetDoc(PDPage page) {
  return Checked([&] {
    int index;
    // Going through NeedPage means that a damaged page raises even for this simple question.
    return NeedPage(page, &index).pd;
  });
}

PDAnnot PDPageGetAnnot(PDPage page, int32_t index) {
  return Checked([&] {
    int p;
    Document &d = NeedPage(page, &p);
    // The list is fetched anew on each call, and an index is a position in it as it stands now;
    // adding or removing annotations can change which one an index means.
    std::vector<PDAnnot> annots = Docs().annots(d.view, p);
    if (index < 0 || index >= (int32_t)annots.size()) Fail();
    return annots[index];
  });
}

PDAnnot PDPageAddNewAnnot(PDPage page, int32_t index, ASAtom subtype, const FixedRect *rect) {
  return Checked([&] {
    int p;
    Document &d = NeedPage(page, &p);
    int32_t count = (int32_t)Docs().annots(d.view, p).size();
    if (rect == nullptr) Fail();
    // An index equal to count is allowed and means behind the last: with 2 annotations 0 to 2 pass
    // and 3 raises. The at-end constant is let through and becomes -1 for the model.
    if (index != kPDPageAnnotAtEnd && (index < 0 || index > count)) Fail();
    return Docs().addAnnot(d.view, p, Name(subtype), *rect,
                           index == kPDPageAnnotAtEnd ? -1 : index);
  });
}

void PDPageRemoveAnnot(PDPage page, int32_t index) {
  Checked([&] {
    int p;
    Document &d = NeedPage(page, &p);
    if (index < 0 || index >= (int32_t)Docs().annots(d.view, p).size()) Fail();
    Docs().removeAnnot(d.view, p, index);
  });
}

int32_t PDPageGetNumAnnots(PDPage page) {
  return Checked([&] {
    int p;
    Document &d = NeedPage(page, &p);
    return (int32_t)Docs().annots(d.view, p).size();
  });
}

// ---- PDModel: page text ------------------------------------------------------

// Word handles are good during the enumeration that handed them out.
struct WordRef {
  FVDoc doc;
  int page;
  int index;
};
// Word n is entry n - 1, and 0 is no word. The list is shared by all finders: an enumeration
// started from within another replaces the entries, and the same number then means a different
// word.
std::vector<WordRef> gWords;
std::vector<FVDoc> gFinders;  // finder n is entry n - 1; 0 once destroyed

const PageWord &NeedWord(PDWord word) {
  if (word == 0 || word > gWords.size()) Fail();
  const WordRef &ref = gWords[word - 1];
  std::string error;
  PdfPages *pdf = Docs().pdf(ref.doc, &error);
  if (pdf == nullptr) Fail();
  const std::vector<PageWord> &words = pdf->words(ref.page);
  // The page's words were fetched again just now, so the position is checked against the present
  // list, not the one enumerated.
  if (ref.index >= (int)words.size()) Fail();
  return words[ref.index];
}

// The pieces are kept outside this frame, so that a raise from inside the
// plug-in's procedure never passes over a C++ object of ours.
std::vector<std::string> gPieces;

void PDTextSelectEnumText(FVSelection selection, PDTextSelectEnumTextProcType proc,
                          void *data) {
  size_t count = Checked([&] {
    Document *d = Docs().byView(selection);
    std::string error;
    PdfPages *pdf = d != nullptr ? Docs().pdf(d->view, &error) : nullptr;
    // A non-null pdf implies a non-null d, so d can be followed here. An empty selection raises,
    // too.
    if (pdf == nullptr || d->selectedWords.empty()) Fail();
    const std::vector<PageWord> &words = pdf->words(d->selectionPage);
    gPieces.clear();
    for (size_t i = 0; i < d->selectedWords.size(); i++) {
      int w = d->selectedWords[i];
      // A selected position the page does not have is skipped without a piece.
      if (w < 0 || w >= (int)words.size()) continue;
      std::string piece = words[w].text;
      // A space follows each piece but that of the last selected word. If word 4 is flagged
      // adjacent, it gets no space when 5 is selected next, but does get one when 7 is.
      if (i + 1 < d->selectedWords.size()) {
        // Words the page runs together stay together.
        bool joined = (words[w].flags & kPDWordAdjacent) && d->selectedWords[i + 1] == w + 1;
        if (!joined) piece += " ";
      }
      gPieces.push_back(piece);
    }
    return gPieces.size();
  });
  // The procedure may call back into this table and refill gPieces, so its present size is checked
  // in each round as well as count. A zero answer from the procedure ends the enumeration.
  for (size_t i = 0; i < count && i < gPieces.size(); i++)
    if (!proc(data, gPieces[i].data(), (uint32_t)gPieces[i].size())) break;
}

PDWordFinder PDDocGetWordFinder(PDDoc doc, int32_t) {
  return Checked([&]() -> PDWordFinder {
    Document &d = NeedPDDoc(doc);
    // The oldest live finder of the document wins; with none the answer is 0, not a raise.
    for (size_t i = 0; i < gFinders.size(); i++)
      if (gFinders[i] == d.view) return (PDWordFinder)(i + 1);
    return 0;
  });
}

PDWordFinder PDDocCreateWordFinder(PDDoc doc, int32_t, int32_t, int32_t, int32_t, int32_t,
                                   int32_t) {
  return Checked([&] {
    Document &d = NeedPDDoc(doc);
    // Numbers are not reused: with finder 1 of 2 destroyed, the next one is still 3.
    gFinders.push_back(d.view);
    return (PDWordFinder)gFinders.size();
  });
}

// The entry is zeroed, not erased, because erasing would shift the numbers of the later finders.
// An unknown finder is ignored.
void PDWordFinderDestroy(PDWordFinder finder) {
  if (finder >= 1 && finder <= gFinders.size()) gFinders[finder - 1] = 0;
}

// The words are gathered first, so that a raise from inside the plug-in's
// procedure never passes over a C++ object of ours.
void PDWordFinderEnumWords(PDWordFinder finder, int32_t page, PDWordProc proc, void *data) {
  size_t count = Checked([&]() -> size_t {
    if (finder == 0 || finder > gFinders.size() || gFinders[finder - 1] == 0) Fail();
    FVDoc doc = gFinders[finder - 1];
    Document *d = Docs().byView(doc);
    if (d == nullptr || page < 0 || page >= (int32_t)d->pages.size()) Fail();
    std::string error;
    PdfPages *pdf = Docs().pdf(doc, &error);
    if (pdf == nullptr) Fail();
    // Cleared only after all checks have passed, so a call that fails them leaves the earlier
    // words in place.
    gWords.clear();
    size_t n = pdf->words(page).size();
    for (size_t i = 0; i < n; i++) gWords.push_back({doc, page, (int)i});
    return n;
  });
  // Runs outside Checked, with only plain values in this frame. Handles start at 1 to match
  // NeedWord, which takes 0 for a bad word.
  for (size_t i = 0; i < count; i++)
    if (!proc(finder, (PDWord)(i + 1), page, data)) break;
}

void PDWordGetString(PDWord word, char *buffer, uint32_t size) {
  Checked([&] {
    const PageWord &w = NeedWord(word);
    if (size == 0) return;
    // Room is kept for the closing zero: with size 4, "folio" comes out as "fol". Size 0 writes
    // nothing at all.
    size_t n = std::min<size_t>(w.text.size(), size - 1);
    memcpy(buffer, w.text.data(), n);
    buffer[n] = '\0';
  });
}

uint32_t PDWordGetCharFlags(PDWord word) {
  return Checked([&] { return NeedWord(word).flags; });
}

// Each word is one box, so it has the one quad 0.
ASBool PDWordGetNthQuad(PDWord word, int32_t n, FixedQuad *quad) {
  return Checked([&]() -> ASBool {
    const PageWord &w = NeedWord(word);
    // The word is checked first, so a bad one raises for whatever n. For a good word, false leaves
    // quad untouched and ends a caller's loop over the quads.
    if (n != 0) return false;
    // Fixed has 16 fraction bits, so 1.5 becomes 98304; the cast drops what is left beyond them.
    auto fixed = [](double value) { return (Fixed)(value * 65536.0); };
    quad->tl = {fixed(w.left), fixed(w.top)};
    quad->tr = {fixed(w.right), fixed(w.top)};
    quad->bl = {fixed(w.left), fixed(w.bottom)};
    quad->br = {fixed(w.right), fixed(w.bottom)};
    return true;
  });
}

}  // namespace

// The functions above are local to this file, and plug-ins reach them through these slots. The
// cast hides the signature from the compiler, so a changed parameter list must be matched by hand
// in the callers' declarations. The table must have room for the highest index used.
void FillVobTable(HFT t) {
  t[kVobGetType] = (HFTEntry)VobGetType;
  t[kVobGetDoc] = (HFTEntry)VobGetDoc;
  t[kVobNewNull] = (HFTEntry)VobNewNull;
  t[kVobNewBoolean] = (HFTEntry)VobNewBoolean;
  t[kVobNewString] = (HFTEntry)VobNewString;
  t[kVobNewDict] = (HFTEntry)VobNewDict;
  t[kVobBooleanValue] = (HFTEntry)VobBooleanValue;
  t[kVobNameValue] = (HFTEntry)VobNameValue;
  t[kVobStringValue] = (HFTEntry)VobStringValue;
  t[kVobDictGet] = (HFTEntry)VobDictGet;
  t[kVobDictPut] = (HFTEntry)VobDictPut;
  t[kVobDictRemove] = (HFTEntry)VobDictRemove;
  t[kVobDictKnown] = (HFTEntry)VobDictKnown;
  t[kVobDocGetRoot] = (HFTEntry)VobDocGetRoot;
}

// The slot index, not the order of the lines, ties a function to its callers. The rules for casts
// and table size are those of FillVobTable.
void FillPDModelTable(HFT t) {
  t[kPDActionNew] = (HFTEntry)PDActionNew;
  t[kPDActionIsValid] = (HFTEntry)PDActionIsValid;
  t[kPDActionGetSubtype] = (HFTEntry)PDActionGetSubtype;
  t[kPDActionGetVobObj] = (HFTEntry)PDActionGetVobObj;
  t[kPDActionFromVobObj] = (HFTEntry)PDActionFromVobObj;
  t[kPDAnnotIsValid] = (HFTEntry)PDAnnotIsValid;
  t[kPDAnnotGetSubtype] = (HFTEntry)PDAnnotGetSubtype;
  t[kPDAnnotGetRect] = (HFTEntry)PDAnnotGetRect;
  t[kPDAnnotEqual] = (HFTEntry)PDAnnotEqual;
  t[kPDAnnotGetVobObj] = (HFTEntry)PDAnnotGetVobObj;
  t[kPDLinkAnnotSetBorder] = (HFTEntry)PDLinkAnnotSetBorder;
  t[kPDLinkAnnotSetAction] = (HFTEntry)PDLinkAnnotSetAction;
  t[kPDLinkAnnotGetAction] = (HFTEntry)PDLinkAnnotGetAction;
  t[kPDDocGetVobDoc] = (HFTEntry)PDDocGetVobDoc;
  t[kPDDocGetNumPages] = (HFTEntry)PDDocGetNumPages;
  t[kPDDocAcquirePage] = (HFTEntry)PDDocAcquirePage;
  t[kPDDocGetWordFinder] = (HFTEntry)PDDocGetWordFinder;
  t[kPDDocCreateWordFinder] = (HFTEntry)PDDocCreateWordFinder;
  t[kPDDocGetPermissions] = (HFTEntry)PDDocGetPermissions;
  t[kPDPageRelease] = (HFTEntry)PDPageRelease;
  t[kPDPageGetDoc] = (HFTEntry)PDPageGetDoc;
  t[kPDPageGetAnnot] = (HFTEntry)PDPageGetAnnot;
  t[kPDPageAddNewAnnot] = (HFTEntry)PDPageAddNewAnnot;
  t[kPDPageRemoveAnnot] = (HFTEntry)PDPageRemoveAnnot;
  t[kPDPageGetNumAnnots] = (HFTEntry)PDPageGetNumAnnots;
  t[kPDTextSelectEnumText] = (HFTEntry)PDTextSelectEnumText;
  t[kPDWordFinderDestroy] = (HFTEntry)PDWordFinderDestroy;
  t[kPDWordFinderEnumWords] = (HFTEntry)PDWordFinderEnumWords;
  t[kPDWordGetString] = (HFTEntry)PDWordGetString;
  t[kPDWordGetCharFlags] = (HFTEntry)PDWordGetCharFlags;
  t[kPDWordGetNthQuad] = (HFTEntry)PDWordGetNthQuad;
}

}  // namespace folioma
