// The sprite's JPEG bytes, compiled in by embed.cmake.
#pragma once
extern const unsigned char sprite_jpg[];
extern const unsigned long sprite_jpg_size;
