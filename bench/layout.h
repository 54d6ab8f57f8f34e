// The game's layout, shared by the reference programs and the measurer.
#pragma once

constexpr int kClientW = 562, kClientH = 387;
constexpr int kShown = 57;  // the sprite is drawn clipped to its top-left 57x57
constexpr int kStep = 4;    // pixels one arrow key press moves it
constexpr char kTitle[] = "Смайлоход";

struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};

constexpr Point kStart{232, 120};
