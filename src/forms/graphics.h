// Pixels, canvases and pictures. Everything is composed in one pixel format,
// 0x00RRGGBB in a 32-bit word: what a 24-bit TrueColor X visual, Wayland's
// XRGB8888 and a Windows DIB take as they are. Only another X visual has each
// band converted as it is presented.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "forms/classes.h"
#include "forms/types.h"

namespace forms {

// Decoded pixels, row by row, top row first.
struct TBitmap {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// A drawing surface over one band of a form's client area. Coordinates given
// to the drawing calls are relative to the origin (a control's top-left);
// nothing lands outside the clip rectangle, which lies within the band.
class TCanvas {
 public:
  TCanvas(std::uint32_t* pixels, int stride, const TRect& band)
      : pixels_(pixels), stride_(stride), band_(band), clip_(band) {}

  void SetOrigin(std::int64_t x, std::int64_t y) {
    originX_ = x;
    originY_ = y;
  }
  void SetClip(const TRect& clientRect) { clip_ = Intersect(clientRect, band_); }
  void FillRect(const TRect& local, std::uint32_t pixel);
  void Draw(std::int64_t x, std::int64_t y, const TBitmap& bitmap);

 private:
  std::uint32_t* pixels_;
  int stride_;
  TRect band_, clip_;
  std::int64_t originX_ = 0, originY_ = 0;
};

// A picture format: knows its size without decoding, draws into a rectangle.
class TGraphic : public TObject {
 public:
  virtual void LoadFromStream(std::span<const std::uint8_t> data) = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Draws the picture unscaled at dest's top-left corner (canvas
  // coordinates). It is not clipped to dest: the canvas clips what is drawn
  // to its clip rectangle, which the form sets to the control.
  virtual void Draw(TCanvas& canvas, const TRect& dest) = 0;
};

// Holds one graphic, of the class that its data is tagged with.
class TPicture : public TObject {
 public:
  // Creates the graphic that `graphicClass` names and hands it the stream.
  // Throws EInvalidGraphic for an unknown class or a stream it cannot read.
  void LoadFromData(const std::string& graphicClass, std::span<const std::uint8_t> data);
  TGraphic* Graphic() const { return graphic_.get(); }

 private:
  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace forms
