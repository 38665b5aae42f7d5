// Where a page is drawn: the part of page space shown (the crop box, within
// the media box), the quarter turns it is shown with, and the pixels per
// point. Device space is the shown page's pixels from its top-left corner,
// y downwards; page space is the PDF's default user space, y upwards.
#ifndef FOLIOMA_PAGEFRAME_H
#define FOLIOMA_PAGEFRAME_H

namespace folioma {

struct PageFrame {
  double left = 0, bottom = 0, width = 612, height = 792;
  int rotate = 0; // clockwise: 0, 90, 180 or 270
  double scale = 1;

  bool turned() const { return rotate == 90 || rotate == 270; }
  // The shown page's size in pixels, unrounded.
  double deviceWidth() const { return (turned() ? height : width) * scale; }
  double deviceHeight() const { return (turned() ? width : height) * scale; }

  void toDevice(double h, double v, double *x, double *y) const {
    double right = left + width, top = bottom + height;
    switch (rotate) {
    case 90:
      *x = (v - bottom) * scale;
      *y = (h - left) * scale;
      break;
    case 180:
      *x = (right - h) * scale;
      *y = (v - bottom) * scale;
      break;
    case 270:
      *x = (top - v) * scale;
      *y = (right - h) * scale;
      break;
    default:
      *x = (h - left) * scale;
      *y = (top - v) * scale;
      break;
    }
  }

  void toPage(double x, double y, double *h, double *v) const {
    double right = left + width, top = bottom + height;
    double dx = x / scale, dy = y / scale;
    switch (rotate) {
    case 90:
      *h = left + dy;
      *v = bottom + dx;
      break;
    case 180:
      *h = right - dx;
      *v = bottom + dy;
      break;
    case 270:
      *h = right - dy;
      *v = top - dx;
      break;
    default:
      *h = left + dx;
      *v = top - dy;
      break;
    }
  }
};

} // namespace folioma

#endif
