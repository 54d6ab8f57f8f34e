// The sprite's JPEG bytes, compiled in by cmake/EmbedFile.cmake (a C source, for every program).
#pragma once
#ifdef __cplusplus
extern "C" {
#endif
extern const unsigned char sprite_jpg[];
extern const unsigned long sprite_jpg_size;
#ifdef __cplusplus
}
#endif
