// Tiles of the shown page: drawn by poppler a band at a time, kept on the X
// server while they are used.

#include "PageTiles.h"

#include <X11/Xutil.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

namespace folioma {

namespace {

// A larger part than this is drawn a row of tiles at a time, so that what
// poppler draws into stays small whatever the window's size.
constexpr long kMaxSlicePixels = 1024L * 1024;

// The position of the lowest set bit of a visual's colour mask and how
// many bits it has, to place 8-bit channels into a pixel.
void MaskShift(unsigned long mask, int *shift, int *bits) {
  *shift = 0;
  *bits = 0;
  if (mask == 0)
    return;
  while (!(mask & 1)) {
    mask >>= 1;
    (*shift)++;
  }
  while (mask & 1) {
    mask >>= 1;
    (*bits)++;
  }
}

unsigned long Channel(unsigned int value, int shift, int bits) {
  return bits >= 8 ? (unsigned long)value << (shift + bits - 8)
                   : (unsigned long)(value >> (8 - bits)) << shift;
}

bool HostIsLittleEndian() {
  const uint16_t one = 1;
  return *(const unsigned char *)&one == 1;
}

} // namespace

void PageTiles::clear() {
  for (const Tile &t : tiles_)
    XFreePixmap(dpy_, t.pixmap);
  tiles_.clear();
}

void PageTiles::show(PdfPages *pdf, int page, const PageFrame &frame, int width, int height) {
  clear();
  pdf_ = pdf;
  page_ = page;
  frame_ = frame;
  width_ = width;
  height_ = height;
}

Pixmap PageTiles::tile(int column, int row) {
  for (auto t = tiles_.begin(); t != tiles_.end(); ++t)
    if (t->column == column && t->row == row) {
      if (t != tiles_.begin())
        tiles_.splice(tiles_.begin(), tiles_, t);
      return tiles_.front().pixmap;
    }
  return 0;
}

// Poppler's ARGB words into a pixmap of the window's depth: row by row
// where the server's pixels are the same words, else pixel by pixel.
Pixmap PageTiles::toPixmap(const poppler::image &image, int x, int y, int w, int h) {
  XImage *ximage = XCreateImage(dpy_, visual_, depth_, ZPixmap, 0, nullptr, w, h, 32, 0);
  if (ximage == nullptr)
    return 0;
  ximage->data = (char *)malloc((size_t)ximage->bytes_per_line * h);
  if (ximage->data == nullptr) {
    XDestroyImage(ximage);
    return 0;
  }
  bool sameWords = ximage->bits_per_pixel == 32 && visual_->red_mask == 0xff0000 &&
                   visual_->green_mask == 0xff00 && visual_->blue_mask == 0xff &&
                   (ximage->byte_order == LSBFirst) == HostIsLittleEndian();
  int rs, rb, gs, gb, bs, bb;
  MaskShift(visual_->red_mask, &rs, &rb);
  MaskShift(visual_->green_mask, &gs, &gb);
  MaskShift(visual_->blue_mask, &bs, &bb);
  for (int row = 0; row < h; row++) {
    const uint32_t *from =
        (const uint32_t *)(image.const_data() + (size_t)(y + row) * image.bytes_per_row()) + x;
    if (sameWords) {
      memcpy(ximage->data + (size_t)row * ximage->bytes_per_line, from, (size_t)w * 4);
      continue;
    }
    for (int col = 0; col < w; col++) {
      uint32_t argb = from[col];
      XPutPixel(ximage, col, row,
                Channel((argb >> 16) & 0xff, rs, rb) | Channel((argb >> 8) & 0xff, gs, gb) |
                    Channel(argb & 0xff, bs, bb));
    }
  }
  Pixmap pixmap = XCreatePixmap(dpy_, window_, w, h, depth_);
  XPutImage(dpy_, pixmap, gc_, ximage, 0, 0, 0, 0, w, h);
  XDestroyImage(ximage);
  return pixmap;
}

// The missing tiles of a block, drawn by poppler in one go, copied into the
// window and kept.
bool PageTiles::drawTiles(int firstColumn, int firstRow, int lastColumn, int lastRow,
                          std::string *error) {
  int x = firstColumn * kTileSide, y = firstRow * kTileSide;
  int w = std::min(width_, (lastColumn + 1) * kTileSide) - x;
  int h = std::min(height_, (lastRow + 1) * kTileSide) - y;
  poppler::image image;
  if (!pdf_->render(page_, frame_, x, y, w, h, &image)) {
    *error = "poppler cannot draw it";
    return false;
  }
  for (int row = firstRow; row <= lastRow; row++)
    for (int column = firstColumn; column <= lastColumn; column++) {
      if (tile(column, row) != 0)
        continue;
      int tx = column * kTileSide, ty = row * kTileSide;
      int tw = std::min(kTileSide, width_ - tx), th = std::min(kTileSide, height_ - ty);
      Pixmap pixmap = toPixmap(image, tx - x, ty - y, tw, th);
      if (pixmap == 0) {
        *error = "out of memory";
        return false;
      }
      XCopyArea(dpy_, pixmap, window_, gc_, 0, 0, tw, th, tx, ty);
      tiles_.push_front({column, row, pixmap});
      if (tiles_.size() > kKeptTiles) {
        XFreePixmap(dpy_, tiles_.back().pixmap);
        tiles_.pop_back();
      }
    }
  return true;
}

bool PageTiles::draw(int x, int y, int w, int h, std::string *error) {
  int x1 = std::min(width_, x + w), y1 = std::min(height_, y + h);
  x = std::max(0, x);
  y = std::max(0, y);
  if (pdf_ == nullptr || x >= x1 || y >= y1)
    return true;
  int firstColumn = x / kTileSide, firstRow = y / kTileSide;
  int lastColumn = (x1 - 1) / kTileSide, lastRow = (y1 - 1) / kTileSide;

  // Tiles at hand are copied now; the rest are drawn, the block that holds
  // them at once when it is small, else a row at a time.
  int missingFirstRow = -1, missingLastRow = -1;
  int missingFirstColumn = lastColumn + 1, missingLastColumn = -1;
  for (int row = firstRow; row <= lastRow; row++)
    for (int column = firstColumn; column <= lastColumn; column++) {
      Pixmap pixmap = tile(column, row);
      if (pixmap != 0) {
        int tx = column * kTileSide, ty = row * kTileSide;
        XCopyArea(dpy_, pixmap, window_, gc_, 0, 0, std::min(kTileSide, width_ - tx),
                  std::min(kTileSide, height_ - ty), tx, ty);
        continue;
      }
      if (missingFirstRow < 0)
        missingFirstRow = row;
      missingLastRow = row;
      missingFirstColumn = std::min(missingFirstColumn, column);
      missingLastColumn = std::max(missingLastColumn, column);
    }
  if (missingFirstRow < 0)
    return true;
  long pixels = (long)(missingLastColumn - missingFirstColumn + 1) *
                (missingLastRow - missingFirstRow + 1) * kTileSide * kTileSide;
  if (pixels <= kMaxSlicePixels)
    return drawTiles(missingFirstColumn, missingFirstRow, missingLastColumn, missingLastRow, error);
  for (int row = missingFirstRow; row <= missingLastRow; row++)
    if (!drawTiles(missingFirstColumn, row, missingLastColumn, row, error))
      return false;
  return true;
}

} // namespace folioma
