// The game written the way an SDL2 developer typically would: a renderer,
// a texture, and a full redraw whenever something changed.
#include <SDL.h>

#include <cstdio>

#include "jpeg_rgb.h"
#include "layout.h"
#include "sprite.h"

namespace {

// The whole frame is rebuilt each time because SDL does not promise that the back buffer keeps its
// contents after a present.
void draw(SDL_Renderer* r, SDL_Texture* tex, int x, int y) {
  SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
  SDL_RenderClear(r);
  // Both rectangles have the same size, so the texture's top left square is copied unscaled.
  SDL_Rect src{0, 0, kShown, kShown}, dst{x, y, kShown, kShown};
  SDL_RenderCopy(r, tex, &src, &dst);
  SDL_RenderPresent(r);
}
}  // namespace

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "sdl2_game: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* win = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     kClientW, kClientH, 0);
  // A failed window leaves ren null too, so the single check below covers both failures.
  SDL_Renderer* ren = win ? SDL_CreateRenderer(win, -1, 0) : nullptr;
  if (!ren) {
    std::fprintf(stderr, "sdl2_game: %s\n", SDL_GetError());
    return 1;
  }
  RgbImage pic = decode_jpeg(sprite_jpg, sprite_jpg_size);
  // The surface borrows pic's pixels instead of copying them, so pic must outlive it. Rows are
  // packed at 3 bytes a pixel, hence the pitch.
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(pic.rgb.data(), pic.width, pic.height, 24,
                                                         pic.width * 3, SDL_PIXELFORMAT_RGB24);
  SDL_Texture* tex = SDL_CreateTextureFromSurface(ren, surf);
  // The texture has its own copy of the pixels by now, so the surface can go.
  SDL_FreeSurface(surf);

  int x = kStart.x, y = kStart.y;
  // dirty starts true so that the first batch of events leads to a draw, whatever it holds.
  bool dirty = true, running = true;
  SDL_Event e;
  while (running && SDL_WaitEvent(&e)) {
    // The event that ended the wait is handled first, then the queue is drained before drawing.
    // Three queued presses of Right thus move x by 3 * kStep but cost one redraw.
    do {
      if (e.type == SDL_QUIT) {
        running = false;
      } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        dirty = true;
      } else if (e.type == SDL_KEYDOWN) {
        // keypad arrows count only with NumLock off, as they do in the rest of the desktop
        bool pad = !(e.key.keysym.mod & KMOD_NUM);
        switch (e.key.keysym.sym) {
          case SDLK_LEFT: x -= kStep; dirty = true; break;
          case SDLK_RIGHT: x += kStep; dirty = true; break;
          case SDLK_UP: y -= kStep; dirty = true; break;
          case SDLK_DOWN: y += kStep; dirty = true; break;
          case SDLK_KP_4: if (pad) { x -= kStep; dirty = true; } break;
          case SDLK_KP_6: if (pad) { x += kStep; dirty = true; } break;
          case SDLK_KP_8: if (pad) { y -= kStep; dirty = true; } break;
          case SDLK_KP_2: if (pad) { y += kStep; dirty = true; } break;
          case SDLK_F4: if (e.key.keysym.mod & KMOD_ALT) running = false; break;
        }
      }
    } while (running && SDL_PollEvent(&e));
    // Events that change nothing leave dirty false and draw nothing; after a quit the last frame
    // is skipped.
    if (running && dirty) {
      draw(ren, tex, x, y);
      dirty = false;
    }
  }
  SDL_DestroyTexture(tex);
  SDL_DestroyRenderer(ren);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
