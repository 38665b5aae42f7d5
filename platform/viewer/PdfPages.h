// Drawing pages and reading their words, through poppler. Poppler's own
// messages are kept for the viewer to show; none reach standard error.
#ifndef FOLIOMA_PDFPAGES_H
#define FOLIOMA_PDFPAGES_H

#include <memory>
#include <string>
#include <vector>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>

namespace folioma {

// A word of page text, its box in page space (top above bottom).
struct PageWord {
  std::string text;
  double left, top, right, bottom;
  uint32_t flags;  // kPDWordAdjacent, kPDWordFirstOnLine
};

class PdfPages {
 public:
  // None, with poppler's reason in error, when poppler cannot read bytes.
  // bytes must outlive the result.
  static std::unique_ptr<PdfPages> load(const std::string &bytes, std::string *error);

  int count() const;
  // The page at zoom pixels per point, as 32-bit ARGB.
  bool render(int page, double zoom, poppler::image *out);
  const std::vector<PageWord> &words(int page);

  // Poppler's messages since the last call, oldest first.
  static std::vector<std::string> takeMessages();

 private:
  explicit PdfPages(poppler::document *doc);

  std::unique_ptr<poppler::document> doc_;
  std::vector<std::unique_ptr<std::vector<PageWord>>> words_;
};

}  // namespace folioma

#endif
