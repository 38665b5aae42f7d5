// Documents over qpdf: opening without repair, the handle table behind the
// two-word object values, pages, annotations, destinations and saving.

#include "DocModel.h"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace folioma {

namespace {

// Handles of each kind start at their own base, and the document's number from 1 is added: the
// first document gets view 0x1001, PD 0x2001, vob 0x3001 and page view 0x4001. A base by itself
// names no document. The ranges stay apart only while fewer than 0x1000 documents have been added,
// because closed ones keep their numbers.
constexpr uint32_t kViewBase = 0x1000;
constexpr uint32_t kPDBase = 0x2000;
constexpr uint32_t kVobBase = 0x3000;
constexpr uint32_t kPageViewBase = 0x4000;

// A file larger than this is refused before it is read.
constexpr off_t kMaxFileSize = 256L * 1024 * 1024;

// Callers give names without the slash; qpdf wants it in dictionary keys and name objects.
std::string Key(const std::string &name) { return "/" + name; }

// Makes 16.16 fixed point: 1.5 becomes 98304, and the cast drops what is left of the fraction. The
// clamp comes before the cast because converting an out-of-range double to an integer is
// undefined: 40000 scales to 2621440000 and is held at 2147483647.
Fixed ToFixed(double value) {
  double scaled = value * 65536.0;
  if (scaled > 2147483647.0) scaled = 2147483647.0;
  if (scaled < -2147483648.0) scaled = -2147483648.0;
  return (Fixed)scaled;
}

double FromFixed(Fixed value) { return value / 65536.0; }

// On failure the reason goes into *error and the result is false; *error is left alone on success.
bool ReadFile(const std::string &path, std::string *bytes, std::string *error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = std::string(strerror(errno));
    return false;
  }
  // Tested before fopen, since opening a FIFO for reading would block until something writes to
  // it.
  if (!S_ISREG(st.st_mode)) {
    *error = "not a regular file";
    return false;
  }
  // A file of exactly 256 MB still passes. The size is tested before the buffer is made, so it
  // also bounds the memory taken.
  if (st.st_size > kMaxFileSize) {
    *error = "larger than 256 MB";
    return false;
  }
  FILE *in = fopen(path.c_str(), "rb");
  if (in == nullptr) {
    *error = std::string(strerror(errno));
    return false;
  }
  // Read in place: the file is held once.
  bytes->resize((size_t)st.st_size);
  size_t got = bytes->empty() ? 0 : fread(&(*bytes)[0], 1, bytes->size(), in);
  bool failed = ferror(in) != 0;
  fclose(in);
  if (failed) {
    *error = "it cannot be read";
    return false;
  }
  // The file may have shrunk between stat and fread; the buffer is cut to what was read, so no
  // zero padding is parsed as file content.
  bytes->resize(got);
  return true;
}

// qpdf's messages name the file as it was handed to it; the caller names
// the file itself.
const char kDescription[] = "the file";

// Takes the description off the front along with the separator after it: "the file: bad header"
// becomes "bad header", and "the file (object 5 0): bad" becomes "(object 5 0): bad". Text that
// does not start with the description is returned whole.
std::string Reason(const std::exception &e) {
  std::string text = e.what();
  const std::string prefix = kDescription;
  if (text.compare(0, prefix.size(), prefix) == 0) {
    text.erase(0, prefix.size());
    if (text.compare(0, 2, ": ") == 0) text.erase(0, 2);
    if (text.compare(0, 1, " ") == 0) text.erase(0, 1);
  }
  return text;
}

// A reader of the file's bytes that repairs nothing; objects are read as
// they are asked for.
std::unique_ptr<QPDF> Reader(const std::string &bytes) {
  // qpdf reads from the caller's buffer and does not copy it, so the bytes must stay where they
  // are for as long as the QPDF is used.
  auto qpdf = std::make_unique<QPDF>();
  // Suppressed warnings are not printed but still collected, which is what ThrowFirstWarning
  // depends on.
  qpdf->setSuppressWarnings(true);
  // With recovery off, a broken cross-reference table raises an exception; qpdf would otherwise
  // rebuild it by scanning the file.
  qpdf->setAttemptRecovery(false);
  qpdf->processMemoryFile(kDescription, bytes.data(), bytes.size());
  return qpdf;
}

// Taking the warnings empties qpdf's list of them.
void ThrowFirstWarning(QPDF &qpdf) {
  // Turns damage that qpdf would tolerate into an error. The text keeps qpdf's description prefix,
  // which Reason removes where the exception is caught.
  std::vector<QPDFExc> warnings = qpdf.getWarnings();
  if (!warnings.empty()) throw std::runtime_error(warnings[0].what());
}

// Either sign is enough: a node that lacks its /Type is still descended into if it has /Kids.
bool IsPageNode(QPDFObjectHandle node) {
  return node.isDictionary() && (node.hasKey("/Kids") || node.getKey("/Type").isNameAndEquals("/Pages"));
}

std::string PageText(size_t index) { return "page " + std::to_string(index + 1); }

}  // namespace

// Takes only the counts; no page is looked up here. The QPDF is borrowed and must outlive the
// tree. The number of pages is fixed at this point, so pages added to the QPDF later are not seen.
PageTree::PageTree(QPDF *qpdf) : qpdf_(qpdf) {
  root_ = qpdf->getRoot().getKey("/Pages");
  if (!root_.isDictionary()) throw std::runtime_error("the document has no page tree");
  QPDFObjectHandle count = root_.getKey("/Count");
  if (!count.isInteger() || count.getIntValue() < 0)
    throw std::runtime_error("the page tree does not say how many pages it holds");
  // Every page is an object of its own, and the trailer says how many
  // object numbers the file uses.
  QPDFObjectHandle size = qpdf->getTrailer().getKey("/Size");
  // Tested before the resize below, which would otherwise allocate whatever the file claims: a
  // /Count of 2000000000 in a file with a /Size of 12 is refused here.
  if (!size.isInteger() || count.getIntValue() > size.getIntValue())
    throw std::runtime_error("the page tree counts more pages than the file has objects");
  // The slots start as uninitialized handles, and isInitialized later tells which pages have been
  // found. checked_ is kept apart because indexOf finds pages without checking them.
  pages_.resize((size_t)count.getIntValue());
  checked_.resize(pages_.size());
}

// Finds and checks a page the first time it is taken, then answers from the slot. Index counts
// from 0, messages from 1. A page out of range or damaged throws, so callers need a try block or
// an index and page they already know to be good.
QPDFObjectHandle &PageTree::operator[](size_t index) {
  if (index >= pages_.size()) throw std::runtime_error("the document has no " + PageText(index));
  try {
    if (!pages_[index].isInitialized()) pages_[index] = find(index);
    if (!checked_[index]) {
      check(pages_[index]);
      checked_[index] = true;
    }
  } catch (const std::exception &e) {
    throw std::runtime_error(PageText(index) + ": " + Reason(e));
  }
  return pages_[index];
}

// Down from the root, each node's kids passed over by their counts. A node
// that counts as many pages as it has kids holds only pages: its kid is
// taken by the index, unless it turns out to be a node itself.
QPDFObjectHandle PageTree::find(size_t index) {
  // left is the number of pages still to pass over below the current node; it starts as the index
  // and shrinks as kids are skipped.
  QPDFObjectHandle node = root_;
  std::set<QPDFObjGen> path;
  size_t left = index;
  for (;;) {
    // Holds the nodes on the way down. Meeting one again means a kid points back to its ancestor,
    // and without this test the descent would never end.
    if (node.isIndirect() && !path.insert(node.getObjGen()).second)
      throw std::runtime_error("the page tree contains itself");
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray()) throw std::runtime_error("a node of the page tree has no kids");
    size_t n = (size_t)kids.getArrayNItems();
    QPDFObjectHandle count = node.getKey("/Count");
    // The shortcut reads a single kid, where the loop below reads every kid in front of the page
    // sought. That matters for a flat tree of thousands of pages.
    if (count.isInteger() && count.getIntValue() == (long long)n && left < n) {
      QPDFObjectHandle kid = kids.getArrayItem((int)left);
      if (kid.isDictionary() && !IsPageNode(kid)) return kid;
    }
    bool descended = false;
    for (size_t k = 0; k < n && !descended; k++) {
      QPDFObjectHandle kid = kids.getArrayItem((int)k);
      if (!kid.isDictionary()) throw std::runtime_error("the page tree holds a kid that is no page");
      if (IsPageNode(kid)) {
        QPDFObjectHandle c = kid.getKey("/Count");
        if (!c.isInteger() || c.getIntValue() < 0)
          throw std::runtime_error("a node of the page tree does not say how many pages it holds");
        // For left = 5 and kids of a 3-page node, a page and a 4-page node: the first leaves 2,
        // the page leaves 1, and 1 < 4 descends into the last with left = 1. Comparing before
        // subtracting matters because left is unsigned and would wrap.
        if (left < (size_t)c.getIntValue()) {
          node = kid;
          descended = true;
        } else {
          left -= (size_t)c.getIntValue();
        }
      } else if (left == 0) {
        return kid;
      } else {
        left--;
      }
    }
    // All kids were passed over and pages are still owed, so some /Count promises more than its
    // subtree holds.
    if (!descended) throw std::runtime_error("it is missing from the page tree");
  }
}

// What the page is drawn from, and its annotations: every object reached
// from it but its parents and the other pages (a link names its target
// page), read once, and qpdf's first complaint thrown.
void PageTree::check(QPDFObjectHandle page) {
  // An explicit stack takes the place of recursion, so deeply nested objects cannot exhaust the
  // call stack.
  std::vector<QPDFObjectHandle> todo = {page};
  while (!todo.empty()) {
    QPDFObjectHandle obj = todo.back();
    todo.pop_back();
    if (obj.isIndirect()) {
      // The set belongs to the tree and not to this call, so a font shared by many pages is walked
      // once. It also ends cycles, such as two annotations that refer to each other.
      if (!checkedObjects_.insert(obj.getObjGen()).second) continue;
      // qpdf resolves an indirect object only when something is asked of it; asking for the type
      // forces the parse, and any complaint lands in the warning list.
      obj.getTypeCode();  // read it
      // The page under check is exempt, or the walk would stop at its first object. Other pages
      // are read but not followed; otherwise one link could pull in the whole document.
      if (obj.getObjGen() != page.getObjGen() && obj.isDictionary() &&
          (obj.getKey("/Type").isNameAndEquals("/Page") || IsPageNode(obj)))
        continue;
    }
    if (obj.isArray()) {
      for (int i = 0, n = obj.getArrayNItems(); i < n; i++) todo.push_back(obj.getArrayItem(i));
    } else if (obj.isDictionary() || obj.isStream()) {
      // Only the stream's dictionary is followed; its data is not decoded here.
      QPDFObjectHandle dict = obj.isStream() ? obj.getDict() : obj;
      for (const std::string &key : dict.getKeys())
        if (key != "/Parent" && key != "/P") todo.push_back(dict.getKey(key));
    }
  }
  ThrowFirstWarning(*qpdf_);
}

// The pages found so far, then the root's kids, then, for a page not among
// them, the whole tree.
int PageTree::indexOf(QPDFObjGen page) {
  // Compares object numbers and generations, so only pages that are indirect objects can be
  // matched. The result counts from 0, with -1 for not found.
  for (size_t i = 0; i < pages_.size(); i++)
    if (pages_[i].isInitialized() && pages_[i].getObjGen() == page) return (int)i;
  // A root that counts as many pages as it has kids: the kid that names
  // the object, unread till then.
  QPDFObjectHandle kids = root_.getKey("/Kids"), count = root_.getKey("/Count");
  if (kids.isArray() && count.isInteger() && count.getIntValue() == kids.getArrayNItems())
    for (int k = 0, n = kids.getArrayNItems(); k < n; k++)
      if (kids.getArrayItem(k).getObjGen() == page) {
        // Position k is a guess that find has to confirm. If the kid is a tree node, find returns
        // a page below it with another object number, and the guess is dropped.
        if (find((size_t)k).getObjGen() == page) return k;
        break;
      }
  if (walked_) return -1;
  walked_ = true;
  for (size_t i = 0; i < pages_.size(); i++) {
    if (!pages_[i].isInitialized()) pages_[i] = find(i);
    if (pages_[i].getObjGen() == page) return (int)i;
  }
  return -1;
}

// An atom is the text's position in names_, and byName_ leads back to it; both must grow together.
// The same text gives the same atom each time.
ASAtom Atoms::intern(const std::string &text) {
  auto found = byName_.find(text);
  if (found != byName_.end()) return found->second;
  names_.push_back(text);
  ASAtom atom = (ASAtom)(names_.size() - 1);
  byName_[text] = atom;
  return atom;
}

std::string Atoms::name(ASAtom atom) const { return atom < names_.size() ? names_[atom] : ""; }

Document &DocModel::addDocument(std::unique_ptr<QPDF> qpdf) {
  // Numbers come from the size of docs_, and close leaves the entry in place, so a closed
  // document's handles are not given to a new one.
  uint32_t n = (uint32_t)docs_.size() + 1;
  auto doc = std::make_unique<Document>();
  doc->view = kViewBase + n;
  doc->pd = kPDBase + n;
  doc->vob = kVobBase + n;
  doc->pageView = kPageViewBase + n;
  doc->qpdf = std::move(qpdf);
  // The constructor may throw. That happens before the push_back, so a failure leaves docs_ and
  // front as they were.
  doc->pages = PageTree(doc->qpdf.get());
  docs_.push_back(std::move(doc));
  Document &d = *docs_.back();
  // A document becomes the front one only when there is none.
  if (front == 0) front = d.view;
  return d;
}

FVDoc DocModel::newDocument(int pages) {
  auto qpdf = std::make_unique<QPDF>();
  qpdf->emptyPDF();
  QPDFPageDocumentHelper helper(*qpdf);
  for (int i = 0; i < pages; i++) {
    QPDFObjectHandle page = QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 612 792] /Resources << >> >>");
    // Each page is made an indirect object, since indexOf and links know pages by object number.
    // The pages are added before addDocument because its PageTree takes the count once.
    helper.addPage(qpdf->makeIndirectObject(page), false);
  }
  return addDocument(std::move(qpdf)).view;
}

FVDoc DocModel::open(const std::string &path, std::string *error) {
  std::string bytes;
  // Zero stands for failure throughout; it cannot be a view, as views lie above kViewBase.
  if (!ReadFile(path, &bytes, error)) return 0;
  // Objects are read and checked as they are used: here the catalog, the
  // page tree's root and the first page, which is shown at once; other
  // pages when they are taken.
  std::unique_ptr<QPDF> qpdf;
  PageTree pages;
  try {
    qpdf = Reader(bytes);
    if (!qpdf->getRoot().isDictionary()) throw std::runtime_error("the catalog is not a dictionary");
    pages = PageTree(qpdf.get());
    if (pages.size() == 0) throw std::runtime_error("the document has no pages");
    // Called for its effect: the first page is found and checked, and damage in it throws into the
    // handler below.
    pages[0];
    ThrowFirstWarning(*qpdf);
  } catch (const std::exception &e) {
    *error = Reason(e);
    return 0;
  }
  Document &d = addDocument(std::move(qpdf));
  // Replaces the tree addDocument has just built with the one whose first page is already found
  // and checked. Its pointer still holds, because moving the unique_ptr did not move the QPDF.
  d.pages = std::move(pages);
  d.path = path;
  // Moved and not copied, because the QPDF goes on reading from this very buffer.
  d.bytes = std::move(bytes);
  // Poppler must be able to draw what qpdf accepted.
  if (pdf(d.view, error) == nullptr) {
    // The document was already registered and may have become the front one; close undoes the
    // latter. Its number stays used up.
    close(d.view);
    return 0;
  }
  return d.view;
}

// Loads the Poppler side on first use and keeps it for later calls. A null result comes with a
// reason in *error.
PdfPages *DocModel::pdf(FVDoc doc, std::string *error) {
  Document *d = byView(doc);
  if (d == nullptr) {
    *error = "no such document";
    return nullptr;
  }
  if (d->pdf) return d->pdf.get();
  // Bytes are empty for a document made by newDocument, which has to be written out before Poppler
  // can load it. For an opened file they must not be replaced, as the QPDF still reads objects
  // from them.
  if (d->bytes.empty()) {
    try {
      QPDFWriter writer(*d->qpdf);
      writer.setOutputMemory();
      writer.write();
      // getBuffer hands over ownership, hence the delete once the bytes are copied.
      Buffer *buffer = writer.getBuffer();
      d->bytes.assign((const char *)buffer->getBuffer(), buffer->getSize());
      delete buffer;
    } catch (const std::exception &e) {
      *error = Reason(e);
      return nullptr;
    }
  }
  // The callback holds the view handle and not the Document pointer. Once the document is closed,
  // pageFrame finds nothing under that handle and returns a default frame.
  FVDoc view = d->view;
  d->pdf = PdfPages::load(
      d->bytes, [this, view](int page) { return pageFrame(view, page); }, error);
  // Page indexes are used on both sides, so they would name different pages if the counts
  // differed.
  if (d->pdf && d->pdf->count() != (int)d->pages.size()) {
    *error = "poppler and qpdf disagree on the number of pages";
    d->pdf.reset();
  }
  return d->pdf.get();
}

bool DocModel::save(FVDoc doc, const std::string &path, std::string *error) {
  Document *d = byView(doc);
  if (d == nullptr) {
    *error = "no such document";
    return false;
  }
  std::string dir = ".";
  size_t slash = path.rfind('/');
  // "out.pdf" gives ".", "/out.pdf" gives "/" and "/tmp/out.pdf" gives "/tmp". The temporary file
  // must be in the target's directory because rename cannot cross file systems.
  if (slash != std::string::npos) dir = slash == 0 ? "/" : path.substr(0, slash);
  std::string temp = dir + "/.folioma-save-XXXXXX";
  // mkstemp writes the chosen name over the X's, so it needs a writable buffer with its own
  // terminator.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    *error = std::string(strerror(errno));
    return false;
  }
  ::close(fd);
  try {
    // The target is not touched until the rename, so a failed write leaves an older file whole.
    // Saving over the opened file works too, since qpdf reads from memory.
    QPDFWriter writer(*d->qpdf, name.data());
    writer.write();
  } catch (const std::exception &e) {
    unlink(name.data());
    *error = Reason(e);
    return false;
  }
  if (rename(name.data(), path.c_str()) != 0) {
    *error = std::string(strerror(errno));
    unlink(name.data());
    return false;
  }
  return true;
}

// Only marks the document. Its objects stay in memory, so the docs_ numbering holds and byVob
// still finds it for values handed out earlier.
void DocModel::close(FVDoc doc) {
  Document *d = byView(doc);
  if (d == nullptr) return;
  d->closed = true;
  if (front == doc) front = 0;
}

Document *DocModel::byView(FVDoc doc) {
  // The subtraction wraps for a handle below the base, so n counts only together with the doc >
  // kViewBase test. View 0x1002 gives n = 2 and docs_[1].
  uint32_t n = doc - kViewBase;
  return doc > kViewBase && n <= docs_.size() && !docs_[n - 1]->closed ? docs_[n - 1].get()
                                                                       : nullptr;
}

Document *DocModel::byPD(PDDoc doc) {
  uint32_t n = doc - kPDBase;
  return doc > kPDBase && n <= docs_.size() && !docs_[n - 1]->closed ? docs_[n - 1].get()
                                                                     : nullptr;
}

// Unlike byView, byPD and byPageView, this also finds closed documents.
Document *DocModel::byVob(VobDoc doc) {
  uint32_t n = doc - kVobBase;
  return doc > kVobBase && n <= docs_.size() ? docs_[n - 1].get() : nullptr;
}

Document *DocModel::byPageView(FVPageView pageView) {
  uint32_t n = pageView - kPageViewBase;
  return pageView > kPageViewBase && n <= docs_.size() && !docs_[n - 1]->closed
             ? docs_[n - 1].get()
             : nullptr;
}

// A page handle is the document's number in the high half and the page's
// number from 1 in the low half.
PDPage DocModel::page(FVDoc doc, int index) const {
  // Index 4 of the document with view 0x1002 gives 0x00020005. Nothing is checked here; byPage
  // does that when the handle comes back.
  return ((doc - kViewBase) << 16) | (uint32_t)(index + 1);
}

Document *DocModel::byPage(PDPage page, int *index) {
  // Undoes page(): 0x00020005 gives document 2 and page 5, so *index becomes 4. Zero in either
  // half is refused, as both count from 1. *index is set only on success.
  uint32_t n = page >> 16;
  uint32_t p = page & 0xffff;
  if (n == 0 || n > docs_.size() || p == 0 || p > docs_[n - 1]->pages.size()) return nullptr;
  *index = (int)p - 1;
  return docs_[n - 1].get();
}

// ---- Handles ------------------------------------------------------------

VobObj DocModel::value(VobDoc doc, QPDFObjectHandle obj) {
  // A missing entry and a PDF null look the same to callers and take no slot in the table.
  if (!obj.isInitialized() || obj.isNull()) return newNull();
  if (obj.isIndirect()) {
    // An indirect object has one handle per document, so reaching it by two routes gives equal
    // values. The document is part of the key because object numbers repeat between files.
    auto key = std::make_pair(doc, obj.getObjGen());
    auto found = indirect_.find(key);
    if (found != indirect_.end()) return {found->second, kVobTag};
    handles_.push_back({obj, doc, std::string()});
    indirect_[key] = (uint32_t)handles_.size();
    return {(uint32_t)handles_.size(), kVobTag};
  }
  // A direct object has no number to be recognized by and gets a new handle at each call; getAtom
  // keeps its own cache for that reason.
  handles_.push_back({obj, doc, std::string()});
  return {(uint32_t)handles_.size(), kVobTag};
}

// Ids count from 1, leaving 0 for null. The second word must carry the tag, so a value without it
// yields nullptr, which callers treat as null.
QPDFObjectHandle *DocModel::handle(VobObj obj) {
  if (obj.id == 0 || obj.id > handles_.size() || obj.gen != kVobTag) return nullptr;
  return &handles_[obj.id - 1].obj;
}

VobDoc DocModel::docOf(VobObj obj) {
  return handle(obj) != nullptr ? handles_[obj.id - 1].doc : 0;
}

VobObj DocModel::newBoolean(VobDoc doc, bool value, bool indirect) {
  QPDFObjectHandle obj = QPDFObjectHandle::newBool(value);
  // The object gets its number in the file before value() sees it, so it is filed as indirect. doc
  // must name a known document here.
  if (indirect) obj = byVob(doc)->qpdf->makeIndirectObject(obj);
  return this->value(doc, obj);
}

VobObj DocModel::newInteger(VobDoc doc, int32_t value) {
  return this->value(doc, QPDFObjectHandle::newInteger(value));
}

VobObj DocModel::newName(VobDoc doc, const std::string &name) {
  return value(doc, QPDFObjectHandle::newName(Key(name)));
}

VobObj DocModel::newString(VobDoc doc, const std::string &bytes, bool indirect) {
  QPDFObjectHandle obj = QPDFObjectHandle::newString(bytes);
  if (indirect) obj = byVob(doc)->qpdf->makeIndirectObject(obj);
  return value(doc, obj);
}

VobObj DocModel::newDict(VobDoc doc, bool indirect) {
  QPDFObjectHandle obj = QPDFObjectHandle::newDictionary();
  if (indirect) obj = byVob(doc)->qpdf->makeIndirectObject(obj);
  return value(doc, obj);
}

VobObj DocModel::newArray(VobDoc doc) { return value(doc, QPDFObjectHandle::newArray()); }

VobObj DocModel::catalog(FVDoc doc) {
  Document *d = byView(doc);
  return value(d->vob, d->qpdf->getRoot());
}

// Unknown handles, and qpdf types not listed below, count as null.
int32_t DocModel::type(VobObj obj) {
  QPDFObjectHandle *h = handle(obj);
  if (h == nullptr) return kVobNull;
  switch (h->getTypeCode()) {
    case ::ot_integer: return kVobInteger;
    case ::ot_real: return kVobReal;
    case ::ot_boolean: return kVobBoolean;
    case ::ot_name: return kVobName;
    case ::ot_string: return kVobString;
    case ::ot_dictionary: return kVobDict;
    case ::ot_array: return kVobArray;
    case ::ot_stream: return kVobStream;
    default: return kVobNull;
  }
}

bool DocModel::isIndirect(VobObj obj) {
  QPDFObjectHandle *h = handle(obj);
  return h != nullptr && h->isIndirect();
}

void DocModel::put(VobObj dict, const std::string &key, VobObj value) {
  putAtom(dict, atoms_.intern(key), value);
}

// dict must be a valid handle to a dictionary, whereas value may be null and is then stored as a
// PDF null, which means the same as no entry.
void DocModel::putAtom(VobObj dict, ASAtom key, VobObj value) {
  QPDFObjectHandle *v = handle(value);
  handle(dict)->replaceKey(Key(atoms_.name(key)),
                           v != nullptr ? *v : QPDFObjectHandle::newNull());
}

VobObj DocModel::get(VobObj dict, const std::string &key) {
  return getAtom(dict, atoms_.intern(key));
}

VobObj DocModel::getAtom(VobObj dict, ASAtom key) {
  QPDFObjectHandle *d = handle(dict);
  // A stream is not a dictionary to qpdf, so asking a stream for a key gives null.
  if (d == nullptr || !d->isDictionary()) return newNull();
  VobDoc doc = docOf(dict);
  QPDFObjectHandle entry = d->getKey(Key(atoms_.name(key)));
  // Asking twice for the same direct entry gives the same handle. The cached one is used only if
  // it is still the object stored under the key, so an entry replaced by putAtom gets a new
  // handle.
  auto cached = entries_.find({dict.id, key});
  if (cached != entries_.end() && handles_[cached->second - 1].obj.isSameObjectAs(entry))
    return {cached->second, kVobTag};
  VobObj found = value(doc, entry);
  if (found.id != 0) entries_[{dict.id, key}] = found.id;
  return found;
}

bool DocModel::known(VobObj dict, const std::string &key) {
  // A key whose value is null counts as not known.
  return type(get(dict, key)) != kVobNull;
}

void DocModel::removeAtom(VobObj dict, ASAtom key) {
  handle(dict)->removeKey(Key(atoms_.name(key)));
}

std::string DocModel::text(VobObj obj) {
  QPDFObjectHandle *h = handle(obj);
  if (h == nullptr) return "";
  // Names lose their slash here, matching what newName takes; strings come back as raw bytes,
  // without conversion to UTF-8.
  if (h->isName()) return h->getName().substr(1);
  if (h->isString()) return h->getStringValue();
  return "";
}

const std::string &DocModel::stringBytes(VobObj obj) {
  // The copy lives in the handle, so the reference outlasts this call; the next call for the same
  // handle overwrites it. obj must be a valid string handle, as nothing is checked.
  Handle &h = handles_[obj.id - 1];
  h.bytes = h.obj.getStringValue();
  return h.bytes;
}

void DocModel::append(VobObj array, VobObj item) {
  QPDFObjectHandle *v = handle(item);
  handle(array)->appendItem(v != nullptr ? *v : QPDFObjectHandle::newNull());
}

// ---- Pages and annotations ------------------------------------------------

std::vector<PDAnnot> DocModel::annots(FVDoc doc, int page) {
  std::vector<PDAnnot> list;
  Document *d = byView(doc);
  if (d == nullptr || page < 0 || page >= (int)d->pages.size()) return list;
  QPDFObjectHandle array;
  try {
    array = d->pages[page].getKey("/Annots");
  } catch (const std::exception &) {
    return list;  // a damaged page has none; drawing it says why
  }
  if (!array.isArray()) return list;
  for (int i = 0; i < array.getArrayNItems(); i++) {
    QPDFObjectHandle annot = array.getArrayItem(i);
    if (annot.isDictionary()) list.push_back(value(d->vob, annot));
  }
  return list;
}

PDAnnot DocModel::addAnnot(FVDoc doc, int page, const std::string &subtype, FixedRect rect,
                           int index) {
  Document *d = byView(doc);
  QPDFObjectHandle annot = QPDFObjectHandle::newDictionary();
  annot.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
  annot.replaceKey("/Subtype", QPDFObjectHandle::newName(Key(subtype)));
  // PDF orders a rectangle as left, bottom, right, top.
  annot.replaceKey("/Rect", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                FromFixed(rect.left), FromFixed(rect.bottom),
                                FromFixed(rect.right), FromFixed(rect.top))));
  // Made indirect so that value() files it by number and annots() later returns the same handle.
  annot = d->qpdf->makeIndirectObject(annot);
  QPDFObjectHandle &pageObj = d->pages[page];
  QPDFObjectHandle array = pageObj.getKey("/Annots");
  if (!array.isArray()) {
    array = QPDFObjectHandle::newArray();
    // qpdf handles share the object they refer to, so what is added to array below also shows up
    // in the page.
    pageObj.replaceKey("/Annots", array);
  }
  // With three annotations, index 1 inserts before the second, while 3 or -1 appends.
  if (index < 0 || index >= array.getArrayNItems())
    array.appendItem(annot);
  else
    array.insertItem(index, annot);
  return value(d->vob, annot);
}

void DocModel::removeAnnot(FVDoc doc, int page, int index) {
  Document *d = byView(doc);
  QPDFObjectHandle array = d->pages[page].getKey("/Annots");
  // Only the array's entry goes; the annotation object and its handle remain usable. An index out
  // of range changes nothing.
  if (array.isArray() && index >= 0 && index < array.getArrayNItems()) array.eraseItem(index);
}

FixedRect DocModel::annotRect(PDAnnot annot) {
  FixedRect rect = {0, 0, 0, 0};
  QPDFObjectHandle *h = handle(annot);
  if (h == nullptr || !h->isDictionary()) return rect;
  QPDFObjectHandle r = h->getKey("/Rect");
  if (!r.isRectangle()) return rect;
  QPDFObjectHandle::Rectangle box = r.getArrayAsRectangle();
  // The corners may be stored in either order: [300 100 200 50] gives left 200, right 300, bottom
  // 50 and top 100, in fixed point.
  rect.left = ToFixed(std::min(box.llx, box.urx));
  rect.right = ToFixed(std::max(box.llx, box.urx));
  rect.bottom = ToFixed(std::min(box.lly, box.ury));
  rect.top = ToFixed(std::max(box.lly, box.ury));
  return rect;
}

namespace {

// A rectangle of the page tree's attribute, corners in either order; false
// when the attribute is missing or no rectangle of finite numbers.
bool BoxAttribute(QPDFPageObjectHelper &page, const char *name, QPDFObjectHandle::Rectangle *box) {
  // Looks at the page, then at its ancestors; false tells qpdf not to copy a shared value into the
  // page, so reading changes nothing. *box is written only on success, so a caller's default
  // survives a failure.
  QPDFObjectHandle value = page.getAttribute(name, false);
  if (!value.isRectangle()) return false;
  QPDFObjectHandle::Rectangle r = value.getArrayAsRectangle();
  for (double c : {r.llx, r.lly, r.urx, r.ury})
    if (!std::isfinite(c)) return false;
  *box = QPDFObjectHandle::Rectangle(std::min(r.llx, r.urx), std::min(r.lly, r.ury),
                                     std::max(r.llx, r.urx), std::max(r.lly, r.ury));
  return true;
}

}  // namespace

// As PDF defines the attributes and the drawing library reads them: the
// media box, else US letter; the crop box within it, else all of it; the
// turn a multiple of 90 degrees, else none. Each may come from the page or
// from a Pages node above it.
PageFrame DocModel::pageFrame(FVDoc doc, int page) {
  PageFrame frame;
  Document *d = byView(doc);
  if (d == nullptr || page < 0 || page >= (int)d->pages.size()) return frame;
  try {
    QPDFPageObjectHelper helper(d->pages[page]);
    QPDFObjectHandle::Rectangle media(0, 0, 612, 792), crop;
    // The result can be ignored: if there is no usable media box, the default just set stands.
    BoxAttribute(helper, "/MediaBox", &media);
    if (BoxAttribute(helper, "/CropBox", &crop)) {
      crop = QPDFObjectHandle::Rectangle(std::max(crop.llx, media.llx), std::max(crop.lly, media.lly),
                                         std::min(crop.urx, media.urx), std::min(crop.ury, media.ury));
      // A crop box of 100 100 700 500 on letter is cut to 100 100 612 500, giving 512 by 400. One
      // wholly outside the media box comes out empty or inverted and is dropped.
      if (crop.urx <= crop.llx || crop.ury <= crop.lly) crop = media;
    } else {
      crop = media;
    }
    frame.left = crop.llx;
    frame.bottom = crop.lly;
    frame.width = crop.urx - crop.llx;
    frame.height = crop.ury - crop.lly;
    QPDFObjectHandle rotate = helper.getAttribute("/Rotate", false);
    if (rotate.isInteger()) {
      // The remainder keeps the sign in C++, so -90 stays -90 and becomes 270 by the addition; 450
      // gives 90, and 45 gives no turn.
      long long turn = rotate.getIntValue() % 360;
      if (turn < 0) turn += 360;
      frame.rotate = turn % 90 == 0 ? (int)turn : 0;
    }
  } catch (const std::exception &) {
    // A damaged page tree: the page is shown as the defaults say.
  }
  return frame;
}

// Returns the page's index from 0, or -1 when the destination leads to no page of this document.
int DocModel::destPage(FVDoc doc, VobObj dest) {
  Document *d = byView(doc);
  QPDFObjectHandle *h = handle(dest);
  if (d == nullptr || h == nullptr) return -1;
  QPDFObjectHandle target = *h;
  // Names lead to explicit destinations through at most a few steps.
  for (int step = 0; step < 4; step++) {
    if (target.isName() || target.isString()) {
      std::string name = target.isName() ? target.getName().substr(1) : target.getUTF8Value();
      QPDFObjectHandle root = d->qpdf->getRoot();
      QPDFObjectHandle found;
      QPDFObjectHandle dests = root.getKey("/Dests");
      // The catalog's own /Dests dictionary is tried first, then the name tree under /Names, for
      // names and strings alike.
      if (dests.isDictionary() && dests.hasKey(Key(name))) {
        found = dests.getKey(Key(name));
      } else {
        QPDFObjectHandle names = root.getKey("/Names");
        if (names.isDictionary() && names.getKey("/Dests").isDictionary()) {
          // The false turns off qpdf's repair of the tree, so looking up a destination does not
          // alter the document.
          QPDFNameTreeObjectHelper tree(names.getKey("/Dests"), *d->qpdf, false);
          if (!tree.findObject(name, found)) return -1;
        } else {
          return -1;
        }
      }
      target = found;
    } else if (target.isDictionary()) {
      target = target.getKey("/D");
    } else {
      break;
    }
  }
  if (!target.isArray() || target.getArrayNItems() < 1) return -1;
  QPDFObjectHandle pageRef = target.getArrayItem(0);
  // Some destinations give a page number, counted from 0, where others refer to the page object.
  if (pageRef.isInteger()) {
    long long n = pageRef.getIntValue();
    return n >= 0 && n < (long long)d->pages.size() ? (int)n : -1;
  }
  // A direct object has no number by which indexOf could find it.
  if (!pageRef.isIndirect()) return -1;
  try {
    return d->pages.indexOf(pageRef.getObjGen());
  } catch (const std::exception &) {
    return -1;
  }
}

}  // namespace folioma
