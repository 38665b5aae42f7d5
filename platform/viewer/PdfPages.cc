// Poppler behind the page view and the word finder.

#include "PdfPages.h"

#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include "PIHost.h"

namespace folioma {

namespace {

std::vector<std::string> gMessages;

void KeepMessage(const std::string &text, void *) {
  if (gMessages.size() < 100) gMessages.push_back(text);
}

void CaptureMessages() {
  static bool set = false;
  if (!set) poppler::set_debug_error_function(KeepMessage, nullptr);
  set = true;
}

}  // namespace

std::vector<std::string> PdfPages::takeMessages() {
  std::vector<std::string> taken;
  taken.swap(gMessages);
  return taken;
}

PdfPages::PdfPages(poppler::document *doc) : doc_(doc) { words_.resize(doc->pages()); }

std::unique_ptr<PdfPages> PdfPages::load(const std::string &bytes, std::string *error) {
  CaptureMessages();
  gMessages.clear();
  poppler::document *doc = poppler::document::load_from_raw_data(bytes.data(), (int)bytes.size());
  std::vector<std::string> messages = takeMessages();
  std::string reason = messages.empty() ? "" : messages.back();
  if (doc == nullptr) {
    *error = reason.empty() ? "poppler cannot read it" : reason;
    return nullptr;
  }
  if (doc->is_locked()) {
    delete doc;
    *error = "it needs a password";
    return nullptr;
  }
  if (doc->pages() <= 0) {
    delete doc;
    *error = "poppler finds no pages in it";
    return nullptr;
  }
  return std::unique_ptr<PdfPages>(new PdfPages(doc));
}

int PdfPages::count() const { return doc_->pages(); }

bool PdfPages::render(int index, double zoom, poppler::image *out) {
  std::unique_ptr<poppler::page> page(doc_->create_page(index));
  if (!page) return false;
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_image_format(poppler::image::format_argb32);
  *out = renderer.render_page(page.get(), 72.0 * zoom, 72.0 * zoom);
  return out->is_valid();
}

namespace {

// Where a box of text breaks into words: after each run of slashes that
// more text follows, as the viewer's word finder breaks a URL into its
// scheme and path segments. Only ASCII boxes, whose characters are their
// bytes, are broken.
std::vector<size_t> WordEnds(const std::string &text) {
  std::vector<size_t> ends;
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii)
    for (size_t i = 0; i + 1 < text.size(); i++)
      if (text[i] == '/' && text[i + 1] != '/') ends.push_back(i + 1);
  ends.push_back(text.size());
  return ends;
}

}  // namespace

// Poppler's boxes run from the page's top-left corner downwards. A word is
// flagged adjacent when the next word follows it on its line with no space
// between, and first on line when it begins a line.
const std::vector<PageWord> &PdfPages::words(int index) {
  static const std::vector<PageWord> none;
  if (index < 0 || index >= (int)words_.size()) return none;
  if (words_[index]) return *words_[index];
  auto list = std::make_unique<std::vector<PageWord>>();
  std::vector<bool> spaceAfter;
  std::unique_ptr<poppler::page> page(doc_->create_page(index));
  if (page) {
    double height = page->page_rect().height();
    double left = page->page_rect().left();
    double lastBottom = -1;
    for (const poppler::text_box &box : page->text_list()) {
      poppler::rectf r = box.bbox();
      poppler::byte_array utf8 = box.text().to_utf8();
      std::string text(utf8.begin(), utf8.end());
      bool newLine = lastBottom < 0 || r.top() >= lastBottom - 0.5;
      lastBottom = r.bottom();
      std::vector<size_t> ends = WordEnds(text);
      size_t start = 0;
      for (size_t end : ends) {
        PageWord word;
        word.text = text.substr(start, end - start);
        bool whole = start == 0 && end == text.size();
        word.left = left + (whole ? r.left() : box.char_bbox(start).left());
        word.right = left + (whole ? r.right() : box.char_bbox(end - 1).right());
        word.top = height - r.top();
        word.bottom = height - r.bottom();
        word.flags = start == 0 && newLine ? kPDWordFirstOnLine : 0;
        list->push_back(word);
        spaceAfter.push_back(end == text.size() && box.has_space_after());
        start = end;
      }
    }
  }
  for (size_t i = 0; i + 1 < list->size(); i++)
    if (!spaceAfter[i] && !((*list)[i + 1].flags & kPDWordFirstOnLine))
      (*list)[i].flags |= kPDWordAdjacent;
  words_[index] = std::move(list);
  return *words_[index];
}

}  // namespace folioma
