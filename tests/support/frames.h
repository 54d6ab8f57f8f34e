// The frames the game should show, for tests on any display server: the
// sprite as the program decodes it, white around it, and where a read-back
// frame differs. Also the files a test reads and writes. No display header.
#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "support/image.h"

namespace xtest {

// The whole text of a file.
std::string ReadFile(const std::string& path);
// A new empty file of a name of its own in the tests' temporary folder, so
// that runs at the same time never share one.
std::string TempFile(const std::string& stem);

// The decoded sprite picture, 58 x 59, as the program decodes it.
const Image& SpritePicture();
// White, with the picture's top-left 57 x 57 placed at x, y and clipped to the image.
Image ExpectedFrame(int width, int height, int x, int y, int controlSize = 57);
// Empty if equal; otherwise where and how they first differ.
std::string Compare(const Image& got, const Image& want);
// Waits until what `grab` reads shows that frame (the face at x, y); `why`,
// if given, gets how the last one read differed.
bool WaitForFace(const std::function<Image()>& grab, int x, int y, int controlSize,
                 std::chrono::milliseconds timeout, std::string* why = nullptr);

}  // namespace xtest
