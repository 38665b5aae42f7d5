// The stand-in viewer's documents: each one a qpdf object store, opened
// from a PDF file or made in memory, with its pages, annotations and the
// place the viewer shows. Objects cross to plug-ins as two-word values
// that index a table of qpdf handles.
#ifndef FOLIOMA_DOCMODEL_H
#define FOLIOMA_DOCMODEL_H

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "PIHost.h"
#include "PageFrame.h"
#include "PdfPages.h"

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

// What a table procedure throws to have the viewer raise an error in the
// plug-in's guarded section; the raise itself happens once every C++
// object of the call is gone.
struct RaisedError {
  int32_t code;
};
constexpr int32_t kBadObject = 3;

// A document's pages, found in its page tree as they are asked for. The
// count is the tree's own; a page is looked up through the counts of the
// nodes above it, and the objects it is drawn from are read and checked
// the first time it is taken, so that damage there shows then, as an
// exception with qpdf's reason, and a document opens without reading the
// pages it does not show.
class PageTree {
 public:
  PageTree() = default;
  // Throws when the tree's root gives no usable count.
  explicit PageTree(QPDF *qpdf);

  size_t size() const { return pages_.size(); }
  // The page, checked; throws when it cannot be found or is damaged.
  QPDFObjectHandle &operator[](size_t index);
  // The index of the page with this object, -1 for none of the document's.
  int indexOf(QPDFObjGen page);

 private:
  QPDFObjectHandle find(size_t index);
  void check(QPDFObjectHandle page);

  QPDF *qpdf_ = nullptr;
  QPDFObjectHandle root_;
  std::vector<QPDFObjectHandle> pages_;  // uninitialised until found
  std::vector<bool> checked_;
  std::set<QPDFObjGen> checkedObjects_;  // read and found sound
  bool walked_ = false;                  // every page found
};

struct Document {
  FVDoc view = 0;
  PDDoc pd = 0;
  VobDoc vob = 0;
  FVPageView pageView = 0;
  std::unique_ptr<QPDF> qpdf;
  std::string path;   // the file it was opened from; "" when made in memory
  std::string bytes;  // the file as read, for drawing
  std::unique_ptr<PdfPages> pdf;  // poppler's reading of bytes, made on first use
  PageTree pages;
  bool closed = false;

  // What the window shows.
  int currentPage = 0;
  double zoom = 1.0;

  // A text selection: words of one page, by their order on the page.
  int selectionPage = -1;
  std::vector<int> selectedWords;
};

struct Jump {
  FVDoc doc;
  int page;
};

class DocModel {
 public:
  explicit DocModel(Atoms &atoms) : atoms_(atoms) {}

  // A document made in memory with the given number of empty pages.
  FVDoc newDocument(int pages = 1);
  // A document read from a PDF file; 0 with the reason in error when the
  // file is missing, damaged or not a PDF. Nothing is repaired.
  FVDoc open(const std::string &path, std::string *error);
  // Writes the document whole to path (a new file renamed into place);
  // false with the reason in error.
  bool save(FVDoc doc, const std::string &path, std::string *error);
  void close(FVDoc doc);
  // Poppler's reading of the document, for drawing and page text; none,
  // with the reason, when poppler refuses it.
  PdfPages *pdf(FVDoc doc, std::string *error);

  Document *byView(FVDoc doc);
  Document *byPD(PDDoc doc);
  Document *byVob(VobDoc doc);
  Document *byPageView(FVPageView pageView);
  Document *byPage(PDPage page, int *index);
  PDPage page(FVDoc doc, int index) const;

  VobObj newNull() const { return {0, 0}; }
  VobObj newBoolean(VobDoc doc, bool value, bool indirect = false);
  VobObj newInteger(VobDoc doc, int32_t value);
  VobObj newName(VobDoc doc, const std::string &name);
  VobObj newString(VobDoc doc, const std::string &bytes, bool indirect = false);
  VobObj newDict(VobDoc doc, bool indirect = false);
  VobObj newArray(VobDoc doc);
  VobObj catalog(FVDoc doc);

  // The value of a qpdf handle of a document, and back. handle is null
  // for a value that names nothing.
  VobObj value(VobDoc doc, QPDFObjectHandle obj);
  QPDFObjectHandle *handle(VobObj obj);
  VobDoc docOf(VobObj obj);

  int32_t type(VobObj obj);
  bool isIndirect(VobObj obj);
  void put(VobObj dict, const std::string &key, VobObj value);
  void putAtom(VobObj dict, ASAtom key, VobObj value);
  VobObj get(VobObj dict, const std::string &key);
  VobObj getAtom(VobObj dict, ASAtom key);
  bool known(VobObj dict, const std::string &key);
  void removeAtom(VobObj dict, ASAtom key);
  std::string text(VobObj obj);  // a string's bytes or a name's text
  // A string's bytes, kept with its value so that plug-ins may hold them.
  const std::string &stringBytes(VobObj obj);
  void append(VobObj array, VobObj item);

  // Annotations of a page, in the page's order.
  std::vector<PDAnnot> annots(FVDoc doc, int page);
  PDAnnot addAnnot(FVDoc doc, int page, const std::string &subtype, FixedRect rect,
                   int index = -1);
  void removeAnnot(FVDoc doc, int page, int index);
  FixedRect annotRect(PDAnnot annot);
  // The page's crop box and turn, inherited through the page tree, at one
  // pixel per point.
  PageFrame pageFrame(FVDoc doc, int page);

  // The page a destination leads to: an explicit one, a name or string
  // looked up in the catalog's Dests or Names tree, or a dictionary with D.
  int destPage(FVDoc doc, VobObj dest);

  FVDoc front = 0;
  std::vector<Jump> jumps;

 private:
  Document &addDocument(std::unique_ptr<QPDF> qpdf);

  struct Handle {
    QPDFObjectHandle obj;
    VobDoc doc;
    std::string bytes;  // a string's bytes once asked for
  };

  Atoms &atoms_;
  std::vector<std::unique_ptr<Document>> docs_;
  std::vector<Handle> handles_;
  std::map<std::pair<VobDoc, QPDFObjGen>, uint32_t> indirect_;
  // The value last handed out for an entry of a dictionary, so that asking
  // again for the same object gives the same value.
  std::map<std::pair<uint32_t, ASAtom>, uint32_t> entries_;
};

// The second word of every object value, so that a value passed with its
// words swapped or garbled is caught.
constexpr uint32_t kVobTag = 0x566f6221;

}  // namespace folioma

#endif
