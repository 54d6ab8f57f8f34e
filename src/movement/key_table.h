// The keys that move the sprite, in the order the handler tests them.
#pragma once
#include "forms/types.h"

namespace movement {

// The same for all four directions, and never scaled with the screen.
constexpr int kStep = 4;

struct TKeyStep {
  forms::Word key;
  int dx, dy;
};

constexpr TKeyStep kKeySteps[] = {
    {forms::VK_RIGHT, +kStep, 0},
    {forms::VK_LEFT, -kStep, 0},
    {forms::VK_DOWN, 0, +kStep},
    {forms::VK_UP, 0, -kStep},
};

}  // namespace movement
