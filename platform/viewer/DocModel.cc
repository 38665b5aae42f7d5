// The stand-in viewer's documents and the "Vob" and "PDModel" tables over
// them. A wrong object or handle raises error 3 as the viewer would.

#include "DocModel.h"

#include <string.h>

#include "ViewerHost.h"

namespace folioma {

namespace {

constexpr int32_t kBadObject = 3;
constexpr uint32_t kViewBase = 0x1000;
constexpr uint32_t kPDBase = 0x2000;
constexpr uint32_t kVobBase = 0x3000;
constexpr uint32_t kPageViewBase = 0x4000;

}  // namespace

ASAtom Atoms::intern(const std::string &text) {
  auto found = byName_.find(text);
  if (found != byName_.end()) return found->second;
  names_.push_back(text);
  ASAtom atom = (ASAtom)(names_.size() - 1);
  byName_[text] = atom;
  return atom;
}

std::string Atoms::name(ASAtom atom) const { return atom < names_.size() ? names_[atom] : ""; }

FVDoc DocModel::newDocument(int pages) {
  uint32_t n = (uint32_t)docs_.size() + 1;
  Document doc;
  doc.view = kViewBase + n;
  doc.pd = kPDBase + n;
  doc.vob = kVobBase + n;
  doc.pageView = kPageViewBase + n;
  doc.pages.resize(pages);
  docs_.push_back(doc);
  VobObj catalog = newDict(doc.vob, true);
  put(catalog, "Type", newName(doc.vob, "Catalog"));
  docs_.back().catalog = catalog;
  if (front == 0) front = doc.view;
  return doc.view;
}

Document *DocModel::byView(FVDoc doc) {
  uint32_t n = doc - kViewBase;
  return doc > kViewBase && n <= docs_.size() ? &docs_[n - 1] : nullptr;
}

Document *DocModel::byPD(PDDoc doc) {
  uint32_t n = doc - kPDBase;
  return doc > kPDBase && n <= docs_.size() ? &docs_[n - 1] : nullptr;
}

Document *DocModel::byVob(VobDoc doc) {
  uint32_t n = doc - kVobBase;
  return doc > kVobBase && n <= docs_.size() ? &docs_[n - 1] : nullptr;
}

// A page handle is the document's number in the high half and the page's
// number from 1 in the low half.
PDPage DocModel::page(FVDoc doc, int index) const {
  return ((doc - kViewBase) << 16) | (uint32_t)(index + 1);
}

Document *DocModel::byPage(PDPage page, int *index) {
  uint32_t n = page >> 16;
  uint32_t p = page & 0xffff;
  if (n == 0 || n > docs_.size() || p == 0 || p > docs_[n - 1].pages.size()) return nullptr;
  *index = (int)p - 1;
  return &docs_[n - 1];
}

VobObj DocModel::add(VobObject object) {
  objects_.push_back(std::move(object));
  return {(uint32_t)objects_.size(), kVobTag};
}

namespace {

VobObject Blank(int32_t type, VobDoc doc, bool indirect = false) {
  VobObject o;
  o.type = type;
  o.doc = doc;
  o.indirect = indirect;
  return o;
}

}  // namespace

VobObj DocModel::newBoolean(VobDoc doc, bool value, bool indirect) {
  VobObject o = Blank(kVobBoolean, doc, indirect);
  o.boolean = value;
  return add(o);
}

VobObj DocModel::newInteger(VobDoc doc, int32_t value) {
  VobObject o = Blank(kVobInteger, doc);
  o.integer = value;
  return add(o);
}

VobObj DocModel::newName(VobDoc doc, const std::string &name) {
  VobObject o = Blank(kVobName, doc);
  o.name = atoms_.intern(name);
  return add(o);
}

VobObj DocModel::newString(VobDoc doc, const std::string &bytes, bool indirect) {
  VobObject o = Blank(kVobString, doc, indirect);
  o.bytes = bytes;
  return add(o);
}

VobObj DocModel::newDict(VobDoc doc, bool indirect) { return add(Blank(kVobDict, doc, indirect)); }

VobObj DocModel::newArray(VobDoc doc) { return add(Blank(kVobArray, doc)); }

VobObject *DocModel::object(VobObj obj) {
  if (obj.id == 0 || obj.id > objects_.size() || obj.gen != kVobTag) return nullptr;
  return &objects_[obj.id - 1];
}

int32_t DocModel::type(VobObj obj) {
  VobObject *o = object(obj);
  return o != nullptr ? o->type : kVobNull;
}

void DocModel::put(VobObj dict, const std::string &key, VobObj value) {
  putAtom(dict, atoms_.intern(key), value);
}

void DocModel::putAtom(VobObj dict, ASAtom key, VobObj value) {
  VobObject *d = object(dict);
  for (auto &entry : d->entries)
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  d->entries.push_back({key, value});
}

VobObj DocModel::get(VobObj dict, const std::string &key) {
  return getAtom(dict, atoms_.intern(key));
}

VobObj DocModel::getAtom(VobObj dict, ASAtom key) {
  VobObject *d = object(dict);
  if (d != nullptr)
    for (auto &entry : d->entries)
      if (entry.first == key) return entry.second;
  return newNull();
}

bool DocModel::known(VobObj dict, const std::string &key) {
  return type(get(dict, key)) != kVobNull;
}

void DocModel::removeAtom(VobObj dict, ASAtom key) {
  VobObject *d = object(dict);
  for (auto entry = d->entries.begin(); entry != d->entries.end(); ++entry)
    if (entry->first == key) {
      d->entries.erase(entry);
      return;
    }
}

std::string DocModel::text(VobObj obj) {
  VobObject *o = object(obj);
  if (o == nullptr) return "";
  return o->type == kVobName ? atoms_.name(o->name) : o->bytes;
}

PDAnnot DocModel::addAnnot(FVDoc doc, int page, const std::string &subtype, FixedRect rect) {
  Document *d = byView(doc);
  VobObj annot = newDict(d->vob, true);
  put(annot, "Type", newName(d->vob, "Annot"));
  put(annot, "Subtype", newName(d->vob, subtype));
  object(annot)->rect = rect;
  d->pages[page].annots.push_back(annot);
  return annot;
}

// ---- "Vob" and "PDModel" tables ----------------------------------------

namespace {

ViewerHost &Host() { return ViewerHost::current(); }
DocModel &Docs() { return ViewerHost::current().docs; }

VobObject *Need(VobObj obj, int32_t type) {
  VobObject *o = Docs().object(obj);
  if (o == nullptr || o->type != type) Host().raise(kBadObject);
  return o;
}

int32_t VobGetType(VobObj obj) {
  if (obj.id != 0 && Docs().object(obj) == nullptr) Host().raise(kBadObject);
  return Docs().type(obj);
}

VobDoc VobGetDoc(VobObj obj) {
  VobObject *o = Docs().object(obj);
  if (o == nullptr) Host().raise(kBadObject);
  return o->doc;
}

VobObj VobNewNull(void) { return Docs().newNull(); }

VobObj VobNewBoolean(VobDoc doc, ASBool indirect, ASBool value) {
  if (Docs().byVob(doc) == nullptr) Host().raise(kBadObject);
  return Docs().newBoolean(doc, value != 0, indirect != 0);
}

VobObj VobNewString(VobDoc doc, ASBool indirect, const char *bytes, uint32_t length) {
  if (Docs().byVob(doc) == nullptr || (bytes == nullptr && length > 0)) Host().raise(kBadObject);
  return Docs().newString(doc, std::string(bytes != nullptr ? bytes : "", length), indirect != 0);
}

VobObj VobNewDict(VobDoc doc, ASBool indirect, uint32_t) {
  if (Docs().byVob(doc) == nullptr) Host().raise(kBadObject);
  return Docs().newDict(doc, indirect != 0);
}

ASBool VobBooleanValue(VobObj obj) { return Need(obj, kVobBoolean)->boolean; }

ASAtom VobNameValue(VobObj obj) { return Need(obj, kVobName)->name; }

const char *VobStringValue(VobObj obj, uint32_t *length) {
  VobObject *o = Need(obj, kVobString);
  if (length != nullptr) *length = (uint32_t)o->bytes.size();
  return o->bytes.data();
}

VobObj VobDictGet(VobObj dict, ASAtom key) {
  Need(dict, kVobDict);
  return Docs().getAtom(dict, key);
}

void VobDictPut(VobObj dict, ASAtom key, VobObj value) {
  Need(dict, kVobDict);
  if (value.id != 0 && Docs().object(value) == nullptr) Host().raise(kBadObject);
  Docs().putAtom(dict, key, value);
  Host().log.push_back("put " + Host().atoms.name(key));
}

void VobDictRemove(VobObj dict, ASAtom key) {
  Need(dict, kVobDict);
  Docs().removeAtom(dict, key);
  Host().log.push_back("remove " + Host().atoms.name(key));
}

ASBool VobDictKnown(VobObj dict, ASAtom key) {
  Need(dict, kVobDict);
  return Docs().type(Docs().getAtom(dict, key)) != kVobNull;
}

VobObj VobDocGetRoot(VobDoc doc) {
  Document *d = Docs().byVob(doc);
  if (d == nullptr) Host().raise(kBadObject);
  return d->catalog;
}

PDAction PDActionNew(PDDoc doc, ASAtom type) {
  Document *d = Docs().byPD(doc);
  if (d == nullptr) Host().raise(kBadObject);
  VobObj action = Docs().newDict(d->vob);
  Docs().put(action, "Type", Docs().newName(d->vob, "Action"));
  Docs().put(action, "S", Docs().newName(d->vob, Host().atoms.name(type)));
  return action;
}

// Actions and annotations are their objects; any object will do here and
// the plug-in checks the type.
VobObj Valid(VobObj obj) {
  if (Docs().object(obj) == nullptr) Host().raise(kBadObject);
  return obj;
}

VobObj PDActionGetVobObj(PDAction action) { return Valid(action); }

PDAction PDActionFromVobObj(VobObj obj) { return Valid(obj); }

ASAtom PDAnnotGetSubtype(PDAnnot annot) {
  Need(annot, kVobDict);
  VobObj subtype = Docs().getAtom(annot, Host().atoms.intern("Subtype"));
  return Docs().type(subtype) == kVobName ? Docs().object(subtype)->name : ASAtomNull;
}

void PDAnnotGetRect(PDAnnot annot, FixedRect *rect) { *rect = Need(annot, kVobDict)->rect; }

ASBool PDAnnotEqual(PDAnnot a, PDAnnot b) { return a.id == b.id && a.gen == b.gen; }

VobObj PDAnnotGetVobObj(PDAnnot annot) { return Valid(annot); }

void PDLinkAnnotSetBorder(PDAnnot link, const PDLinkBorder *border) {
  VobObject *o = Need(link, kVobDict);
  static const PDLinkBorder zero = {};
  o->hasBorder = true;
  o->borderAllZero = memcmp(border, &zero, sizeof zero) == 0;
}

void PDLinkAnnotSetAction(PDAnnot link, PDAction action) {
  Need(link, kVobDict);
  Need(action, kVobDict);
  Docs().put(link, "A", action);
}

VobDoc PDDocGetVobDoc(PDDoc doc) {
  Document *d = Docs().byPD(doc);
  if (d == nullptr) Host().raise(kBadObject);
  return d->vob;
}

PDDoc PDPageGetDoc(PDPage page) {
  int index;
  Document *d = Docs().byPage(page, &index);
  if (d == nullptr) Host().raise(kBadObject);
  return d->pd;
}

PDAnnot PDPageAddNewAnnot(PDPage page, int32_t index, ASAtom subtype, const FixedRect *rect) {
  int p;
  Document *d = Docs().byPage(page, &p);
  if (d == nullptr || rect == nullptr) Host().raise(kBadObject);
  int32_t count = (int32_t)d->pages[p].annots.size();
  if (index != kPDPageAnnotAtEnd && (index < 0 || index > count)) Host().raise(kBadObject);
  PDAnnot annot = Docs().addAnnot(d->view, p, Host().atoms.name(subtype), *rect);
  if (index != kPDPageAnnotAtEnd) {
    auto &annots = Docs().byView(d->view)->pages[p].annots;
    annots.pop_back();
    annots.insert(annots.begin() + index, annot);
  }
  return annot;
}

}  // namespace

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

void FillPDModelTable(HFT t) {
  t[kPDActionNew] = (HFTEntry)PDActionNew;
  t[kPDActionGetVobObj] = (HFTEntry)PDActionGetVobObj;
  t[kPDActionFromVobObj] = (HFTEntry)PDActionFromVobObj;
  t[kPDAnnotGetSubtype] = (HFTEntry)PDAnnotGetSubtype;
  t[kPDAnnotGetRect] = (HFTEntry)PDAnnotGetRect;
  t[kPDAnnotEqual] = (HFTEntry)PDAnnotEqual;
  t[kPDAnnotGetVobObj] = (HFTEntry)PDAnnotGetVobObj;
  t[kPDLinkAnnotSetBorder] = (HFTEntry)PDLinkAnnotSetBorder;
  t[kPDLinkAnnotSetAction] = (HFTEntry)PDLinkAnnotSetAction;
  t[kPDDocGetVobDoc] = (HFTEntry)PDDocGetVobDoc;
  t[kPDPageGetDoc] = (HFTEntry)PDPageGetDoc;
  t[kPDPageAddNewAnnot] = (HFTEntry)PDPageAddNewAnnot;
}

}  // namespace folioma
