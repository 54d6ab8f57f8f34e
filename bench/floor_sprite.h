// The floors' sprite (floor.c, wayland_floor.c): decoded with libjpeg's
// defaults, as every program of the benchmark decodes it, into the square
// that is shown, 0xRRGGBB, white where the picture is smaller. A broken
// picture ends the program with libjpeg's message, a lack of memory with
// `program`'s.
#pragma once
#include <stdint.h>
#include <stdio.h>  // before jpeglib.h, which uses FILE
#include <stdlib.h>

#include <jpeglib.h>

#include "layout.h"
#include "sprite.h"

static uint32_t* floor_sprite(const char* program) {
  struct jpeg_decompress_struct cinfo;
  struct jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, sprite_jpg, sprite_jpg_size);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int w = (int)cinfo.output_width < kShown ? (int)cinfo.output_width : kShown;
  JSAMPLE* row = malloc((size_t)cinfo.output_width * 3);
  uint32_t* square = malloc(sizeof *square * (size_t)(kShown * kShown));
  if (!row || !square) {
    fprintf(stderr, "%s: out of memory\n", program);
    exit(1);
  }
  for (int i = 0; i < kShown * kShown; ++i) square[i] = 0xffffff;
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = (int)cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
    for (int x = 0; y < kShown && x < w; ++x)
      square[y * kShown + x] = (uint32_t)row[x * 3] << 16 | (uint32_t)row[x * 3 + 1] << 8 | row[x * 3 + 2];
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  free(row);
  return square;
}
