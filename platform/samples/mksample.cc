// mksample: writes the sample document the viewer and the plug-in's tests
// open: three pages with web links (full, relative to the document's base
// URL, an image map, a local link to a named destination), a link to
// another page, and page text that holds URLs.
//
//   mksample out.pdf metrics.afm
//
// The metrics give the widths of the text, so that each link covers its
// words and the rule under a link ends with them.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

struct Line {
  double x, y, size;
  std::string text;
  bool link;  // blue and underlined
};

struct Link {
  int page;
  double x, y, size;
  std::string text;
  double height;  // of the area, over the text's baseline; 0 for the text's own
  std::string action;  // the action dictionary, with PAGE<n> for page n's reference
};

std::string Escape(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Advance widths of the printable ASCII characters, in thousandths of the
// font size, from the metrics of a font that has Helvetica's widths.
std::vector<double> gWidths(128, 0);

bool ReadWidths(const char *afm) {
  FILE *f = fopen(afm, "r");
  if (f == nullptr) return false;
  char line[512];
  int found = 0;
  while (fgets(line, sizeof line, f) != nullptr) {
    int code;
    double width;
    if (sscanf(line, "C %d ; WX %lf ;", &code, &width) == 2 && code >= 32 && code < 127) {
      gWidths[code] = width;
      found++;
    }
  }
  fclose(f);
  return found == 127 - 32;
}

// How far a text reaches at a size, as the viewer sets it.
double Width(const std::string &text, double size) {
  double width = 0;
  for (unsigned char c : text) width += c < 128 ? gWidths[c] : 0;
  return width * size / 1000;
}

std::string Content(const std::vector<Line> &lines, const std::string &art) {
  std::string content = art;
  for (const Line &line : lines) {
    char head[128];
    snprintf(head, sizeof head, "BT /F1 %g Tf %s %g %g Td (", line.size,
             line.link ? "0 0 0.8 rg" : "0 0 0 rg", line.x, line.y);
    content += head + Escape(line.text) + ") Tj ET\n";
    if (line.link) {
      char rule[128];
      snprintf(rule, sizeof rule, "0 0 0.8 RG 0.8 w %g %g m %g %g l S\n", line.x, line.y - 2,
               line.x + Width(line.text, line.size), line.y - 2);
      content += rule;
    }
  }
  return content;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: mksample out.pdf metrics.afm\n");
    return 2;
  }
  if (!ReadWidths(argv[2])) {
    fprintf(stderr, "mksample: %s holds no widths of the printable ASCII characters\n", argv[2]);
    return 1;
  }
  const std::vector<std::vector<Line>> pages = {
      {{72, 720, 22, "Folioma sample: web links", false},
       {72, 690, 11, "Page text that holds URLs: http://www.vorel.com/fonts/ and", false},
       {72, 676, 11, "ftp://ftp.vorel.com/pub/samples/ are plain text, not links.", false},
       {72, 640, 14, "Netlace home page", true},
       {72, 610, 14, "Relative link: guide/index.html", true},
       {72, 580, 14, "Go to the glossary (a named destination)", true},
       {72, 550, 14, "Next page", true},
       {80, 470, 14, "Image map of the fonts", true}},
      {{72, 720, 22, "Page two", false},
       {72, 690, 11, "The catalogue is at http://www.vorel.com/catalog/ and the", false},
       {72, 676, 11, "order form at https://orders.vorel.com/form.html", false},
       {72, 640, 14, "Back to the first page", true}},
      {{72, 720, 22, "Glossary", false},
       {72, 690, 11, "Base URL: the address relative links are joined to.", false},
       {72, 676, 11, "Named destination: a place in a document found by its name.", false}},
  };
  const std::vector<Link> links = {
      {0, 72, 640, 14, "Netlace home page", 0,
       "<< /Type /Action /S /URI /URI (http://www.vorel.com/netlace/) >>"},
      {0, 72, 610, 14, "Relative link: guide/index.html", 0,
       "<< /Type /Action /S /URI /URI (guide/index.html) >>"},
      {0, 72, 420, 14, "Image map of the fonts", 80,
       "<< /Type /Action /S /URI /URI (http://www.vorel.com/map) /IsMap true >>"},
      {0, 72, 580, 14, "Go to the glossary (a named destination)", 0,
       "<< /Type /Action /S /URI /URI (#glossary) >>"},
      {0, 72, 550, 14, "Next page", 0, "<< /Type /Action /S /GoTo /D [PAGE1 /Fit] >>"},
      {1, 72, 640, 14, "Back to the first page", 0,
       "<< /Type /Action /S /GoTo /D [PAGE0 /Fit] >>"},
  };

  try {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFPageDocumentHelper helper(pdf);
    std::vector<QPDFObjectHandle> pageObjects;
    for (const std::vector<Line> &lines : pages) {
      QPDFObjectHandle page = QPDFObjectHandle::parse(
          "<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>");
      page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
      // The first page's image map: a framed area with a grid of cells.
      std::string art;
      if (pageObjects.empty())
        art = "0.85 0.9 1 rg 70 416 220 84 re f 0 0 0.8 RG 1 w 70 416 220 84 re S "
              "110 416 m 110 460 l 150 416 m 150 460 l 190 416 m 190 460 l "
              "230 416 m 230 460 l 70 460 m 290 460 l S\n";
      page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, Content(lines, art)));
      page = pdf.makeIndirectObject(page);
      helper.addPage(page, false);
      pageObjects.push_back(page);
    }
    pageObjects = pdf.getAllPages();

    for (const Link &link : links) {
      std::string action = link.action;
      for (size_t p = 0; p < pageObjects.size(); p++) {
        std::string key = "PAGE" + std::to_string(p);
        QPDFObjGen og = pageObjects[p].getObjGen();
        std::string ref = std::to_string(og.getObj()) + " " + std::to_string(og.getGen()) + " R";
        for (size_t at; (at = action.find(key)) != std::string::npos;)
          action.replace(at, key.size(), ref);
      }
      char rect[128];
      snprintf(rect, sizeof rect, "[%g %g %g %g]", link.x - 2, link.y - 4,
               link.height > 0 ? link.x + 218 : link.x + Width(link.text, link.size) + 2,
               link.y + (link.height > 0 ? link.height : link.size));
      QPDFObjectHandle annot = pdf.makeIndirectObject(QPDFObjectHandle::parse(
          &pdf, std::string("<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect ") + rect +
                    " /A " + action + " >>"));
      QPDFObjectHandle page = pageObjects[link.page];
      if (!page.getKey("/Annots").isArray()) page.replaceKey("/Annots", QPDFObjectHandle::newArray());
      page.getKey("/Annots").appendItem(annot);
    }

    QPDFObjectHandle root = pdf.getRoot();
    root.replaceKey("/URI", QPDFObjectHandle::parse("<< /Base (http://www.vorel.com/docs/) >>"));
    QPDFObjectHandle dests = QPDFObjectHandle::newDictionary();
    QPDFObjGen last = pageObjects[2].getObjGen();
    dests.replaceKey("/glossary",
                     QPDFObjectHandle::parse(&pdf, "[" + std::to_string(last.getObj()) + " " +
                                                       std::to_string(last.getGen()) +
                                                       " R /XYZ 0 792 0]"));
    root.replaceKey("/Dests", dests);

    QPDFWriter writer(pdf, argv[1]);
    writer.setDeterministicID(true);
    writer.write();
  } catch (const std::exception &e) {
    fprintf(stderr, "mksample: %s\n", e.what());
    return 1;
  }
  return 0;
}
