// Drawing pages and reading their words, through poppler. Poppler's own
// messages are kept for the viewer to show; none reach standard error.
#ifndef FOLIOMA_PDFPAGES_H
#define FOLIOMA_PDFPAGES_H

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>

#include "PageFrame.h"

namespace folioma {

// A word of page text, its box in page space (top above bottom).
struct PageWord {
  std::string text;
  double left, top, right, bottom;
  uint32_t flags;  // kPDWordAdjacent, kPDWordFirstOnLine
};

class PdfPages {
 public:
  // The frame of a page at one pixel per point, as the viewer reads the
  // page tree.
  using FrameOf = std::function<PageFrame(int page)>;

  // None, with poppler's reason in error, when poppler cannot read bytes.
  // bytes must outlive the result.
  static std::unique_ptr<PdfPages> load(const std::string &bytes, FrameOf frameOf,
                                        std::string *error);

  int count() const;
  // A part of the shown page (frame.scale pixels per point): the w by h
  // pixels from (x, y), as 32-bit ARGB.
  bool render(int page, const PageFrame &frame, int x, int y, int w, int h, poppler::image *out);
  // The page's words in page space. The list stays good until words of
  // another page are asked for: only the last few pages' are kept.
  const std::vector<PageWord> &words(int page);

  // Poppler's messages since the last call, oldest first.
  static std::vector<std::string> takeMessages();

 private:
  PdfPages(poppler::document *doc, FrameOf frameOf);

  static constexpr size_t kWordPages = 4;
  struct PageWords {
    int page;
    std::vector<PageWord> words;
  };

  std::unique_ptr<poppler::document> doc_;
  FrameOf frameOf_;
  std::deque<PageWords> words_;  // the page used last in front
};

}  // namespace folioma

#endif
