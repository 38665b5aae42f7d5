// The shown page as square tiles of pixels on the X server, drawn by poppler
// as they come into view. Only the tiles used last are kept, so a page of
// any size costs no more than a window's worth of pixels, and no request
// ever asks the server for a pixmap larger than a tile.
#ifndef FOLIOMA_PAGETILES_H
#define FOLIOMA_PAGETILES_H

#include <X11/Xlib.h>

#include <list>
#include <string>

#include "PageFrame.h"
#include "PdfPages.h"

namespace folioma {

class PageTiles {
public:
  static constexpr int kTileSide = 256;
  static constexpr size_t kKeptTiles = 32;

  PageTiles(Display *dpy, Window window, Visual *visual, int depth, GC gc)
      : dpy_(dpy), window_(window), visual_(visual), depth_(depth), gc_(gc) {}
  ~PageTiles() { clear(); }
  PageTiles(const PageTiles &) = delete;
  PageTiles &operator=(const PageTiles &) = delete;

  // What is shown from now on: a page of pdf in the frame, width by height
  // pixels. The tiles of what was shown before go.
  void show(PdfPages *pdf, int page, const PageFrame &frame, int width, int height);
  // Copies the rectangle of the page into the window, drawing the tiles it
  // needs; false, with the reason, when a tile cannot be drawn.
  bool draw(int x, int y, int w, int h, std::string *error);

private:
  struct Tile {
    int column, row;
    Pixmap pixmap;
  };

  Pixmap tile(int column, int row);
  bool drawTiles(int firstColumn, int firstRow, int lastColumn, int lastRow, std::string *error);
  Pixmap toPixmap(const poppler::image &image, int x, int y, int w, int h);
  void clear();

  Display *dpy_;
  Window window_;
  Visual *visual_;
  int depth_;
  GC gc_;
  PdfPages *pdf_ = nullptr;
  int page_ = -1;
  PageFrame frame_;
  int width_ = 0, height_ = 0;
  std::list<Tile> tiles_; // the one used last in front
};

} // namespace folioma

#endif
