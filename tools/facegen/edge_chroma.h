// JPEG ringing: the face's orange rim shares its 16 x 16 chroma blocks with
// the sprite's last column and rows, so after quantisation those decode a
// level or two off white. No quality setting avoids it; instead the chroma
// coefficients of the edge blocks are nudged until the edge samples come out
// exactly neutral, while the face's own samples barely move.
#pragma once
#include <cstdio>

#include <jpeglib.h>  // after <cstdio>: it needs FILE and size_t

namespace facegen {

// `d` has read the coefficients into `coefs`. Target: the last chroma column
// and the last two chroma rows, which the fancy upsampler blends into the
// last pixel column and the last two pixel rows. Returns false if the search
// could not bring every target within a safe margin of neutral.
bool NeutraliseEdgeChroma(jpeg_decompress_struct& d, jvirt_barray_ptr* coefs);

}  // namespace facegen
