// The stand-in viewer's documents: an object store per document with its
// catalog, pages with annotations, and what the viewer was asked to show.
#ifndef FOLIOMA_DOCMODEL_H
#define FOLIOMA_DOCMODEL_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "PIHost.h"

namespace folioma {

// Interned names shared by the viewer and its plug-ins.
class Atoms {
 public:
  ASAtom intern(const std::string &text);
  std::string name(ASAtom atom) const;  // "" for an unknown atom

 private:
  std::vector<std::string> names_{""};
  std::map<std::string, ASAtom> byName_;
};

struct VobObject {
  int32_t type = kVobNull;
  bool indirect = false;
  VobDoc doc = 0;
  ASBool boolean = false;
  int32_t integer = 0;
  ASAtom name = ASAtomNull;
  std::string bytes;
  std::vector<std::pair<ASAtom, VobObj>> entries;  // a dictionary, in put order
  std::vector<VobObj> items;                       // an array
  FixedRect rect = {0, 0, 0, 0};                   // an annotation's rectangle
  bool hasBorder = false;                          // a border record was set
  bool borderAllZero = false;
};

struct Page {
  std::vector<PDAnnot> annots;
};

struct Document {
  FVDoc view = 0;
  PDDoc pd = 0;
  VobDoc vob = 0;
  FVPageView pageView = 0;
  VobObj catalog = {0, 0};
  std::vector<Page> pages;
};

struct Jump {
  FVDoc doc;
  PDDest dest;
};

class DocModel {
 public:
  explicit DocModel(Atoms &atoms) : atoms_(atoms) {}

  // A document with an empty catalog dictionary and the given pages.
  FVDoc newDocument(int pages = 1);
  Document *byView(FVDoc doc);
  Document *byPD(PDDoc doc);
  Document *byVob(VobDoc doc);
  Document *byPage(PDPage page, int *index);
  PDPage page(FVDoc doc, int index) const;

  VobObj newNull() const { return {0, 0}; }
  VobObj newBoolean(VobDoc doc, bool value, bool indirect = false);
  VobObj newInteger(VobDoc doc, int32_t value);
  VobObj newName(VobDoc doc, const std::string &name);
  VobObj newString(VobDoc doc, const std::string &bytes, bool indirect = false);
  VobObj newDict(VobDoc doc, bool indirect = false);
  VobObj newArray(VobDoc doc);

  // The record behind a two-word value, or none when it names nothing.
  VobObject *object(VobObj obj);
  int32_t type(VobObj obj);
  void put(VobObj dict, const std::string &key, VobObj value);
  void putAtom(VobObj dict, ASAtom key, VobObj value);
  VobObj get(VobObj dict, const std::string &key);
  VobObj getAtom(VobObj dict, ASAtom key);
  bool known(VobObj dict, const std::string &key);
  void removeAtom(VobObj dict, ASAtom key);
  std::string text(VobObj obj);  // a string's bytes or a name's text

  // An annotation of the given subtype at the end of a page's list.
  PDAnnot addAnnot(FVDoc doc, int page, const std::string &subtype, FixedRect rect);

  FVDoc front = 0;
  std::vector<Jump> jumps;

 private:
  VobObj add(VobObject object);

  Atoms &atoms_;
  std::vector<VobObject> objects_;
  std::vector<Document> docs_;
};

// The second word of every object value, so that a value passed with its
// words swapped or garbled is caught.
constexpr uint32_t kVobTag = 0x566f6221;

}  // namespace folioma

#endif
