// The game's layout, shared by the reference programs (C and C++) and the measurer.
#pragma once

static const int kClientW = 562, kClientH = 387;
static const int kShown = 57;  // the sprite is drawn clipped to its top-left 57x57
static const int kStep = 4;    // pixels one arrow key press moves it
static const int kStartX = 232, kStartY = 120;
static const char kTitle[] = "Смайлоход";

#ifdef __cplusplus
struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};

constexpr Point kStart{kStartX, kStartY};
#endif
