// Poppler behind the page view and the word finder.

#include "PdfPages.h"

#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>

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

PdfPages::PdfPages(poppler::document *doc, FrameOf frameOf)
    : doc_(doc), frameOf_(std::move(frameOf)) {}

std::unique_ptr<PdfPages> PdfPages::load(const std::string &bytes, FrameOf frameOf,
                                         std::string *error) {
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
  return std::unique_ptr<PdfPages>(new PdfPages(doc, std::move(frameOf)));
}

int PdfPages::count() const { return doc_->pages(); }

bool PdfPages::render(int index, const PageFrame &frame, int x, int y, int w, int h,
                      poppler::image *out) {
  std::unique_ptr<poppler::page> page(doc_->create_page(index));
  if (!page) return false;
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_image_format(poppler::image::format_argb32);
  double dpi = 72.0 * frame.scale;
  *out = renderer.render_page(page.get(), dpi, dpi, x, y, w, h);
  return out->is_valid() && out->width() == w && out->height() == h;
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

// Poppler's boxes are in the shown page's space at one pixel per point;
// the frame turns them into page space. A word is flagged adjacent when the
// next word follows it on its line with no space between, and first on line
// when it begins a line.
const std::vector<PageWord> &PdfPages::words(int index) {
  static const std::vector<PageWord> none;
  if (index < 0 || index >= count()) return none;
  for (auto kept = words_.begin(); kept != words_.end(); ++kept)
    if (kept->page == index) {
      if (kept != words_.begin()) {
        PageWords found = std::move(*kept);
        words_.erase(kept);
        words_.push_front(std::move(found));
      }
      return words_.front().words;
    }
  std::vector<PageWord> list;
  std::vector<bool> spaceAfter;
  std::unique_ptr<poppler::page> page(doc_->create_page(index));
  if (page) {
    PageFrame frame = frameOf_(index);
    frame.scale = 1;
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
        // A piece of a box runs along the box: across a line of text as
        // the page shows it, or down it where the text runs downwards.
        double x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
        if (start != 0 || end != text.size()) {
          poppler::rectf first = box.char_bbox(start), last = box.char_bbox(end - 1);
          if (r.width() >= r.height()) {
            x0 = std::min(first.left(), last.left());
            x1 = std::max(first.right(), last.right());
          } else {
            y0 = std::min(first.top(), last.top());
            y1 = std::max(first.bottom(), last.bottom());
          }
        }
        double h0, v0, h1, v1;
        frame.toPage(x0, y0, &h0, &v0);
        frame.toPage(x1, y1, &h1, &v1);
        word.left = std::min(h0, h1);
        word.right = std::max(h0, h1);
        word.top = std::max(v0, v1);
        word.bottom = std::min(v0, v1);
        word.flags = start == 0 && newLine ? kPDWordFirstOnLine : 0;
        list.push_back(word);
        spaceAfter.push_back(end == text.size() && box.has_space_after());
        start = end;
      }
    }
  }
  for (size_t i = 0; i + 1 < list.size(); i++)
    if (!spaceAfter[i] && !(list[i + 1].flags & kPDWordFirstOnLine))
      list[i].flags |= kPDWordAdjacent;
  if (words_.size() >= kWordPages) words_.pop_back();
  words_.push_front({index, std::move(list)});
  return words_.front().words;
}

}  // namespace folioma
