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

// Poppler's boxes run from the page's top-left corner downwards.
const std::vector<PageWord> &PdfPages::words(int index) {
  static const std::vector<PageWord> none;
  if (index < 0 || index >= (int)words_.size()) return none;
  if (words_[index]) return *words_[index];
  auto list = std::make_unique<std::vector<PageWord>>();
  std::unique_ptr<poppler::page> page(doc_->create_page(index));
  if (page) {
    double height = page->page_rect().height();
    double left = page->page_rect().left();
    double lastBottom = -1;
    bool spaceBefore = true;
    for (const poppler::text_box &box : page->text_list()) {
      poppler::rectf r = box.bbox();
      poppler::byte_array utf8 = box.text().to_utf8();
      PageWord word;
      word.text.assign(utf8.begin(), utf8.end());
      word.left = left + r.left();
      word.right = left + r.right();
      word.top = height - r.top();
      word.bottom = height - r.bottom();
      word.flags = 0;
      bool newLine = lastBottom < 0 || r.top() >= lastBottom - 0.5;
      if (newLine)
        word.flags |= kPDWordFirstOnLine;
      else if (!spaceBefore)
        word.flags |= kPDWordAdjacent;
      lastBottom = r.bottom();
      spaceBefore = box.has_space_after();
      list->push_back(word);
    }
  }
  words_[index] = std::move(list);
  return *words_[index];
}

}  // namespace folioma
