// The whole of the game's logic: each key-down of an arrow key moves the
// sprite one step. No bounds: the sprite may leave the client area and come
// back. Positions wrap around at the 32-bit limits rather than overflow.
#include "movement/key_table.h"
#include "window/form5.h"

void TForm5::FormKeyDown(forms::TObject*, forms::Word& Key, forms::TShiftState) {
  // Every entry is tested, each reading the position as it is at that
  // moment; Key is only read, so the key goes on to default processing.
  for (const movement::TKeyStep& step : movement::kKeySteps) {
    if (Key != step.key) continue;
    if (step.dx != 0) Image1->SetLeft(forms::AddWrapping(Image1->Left(), step.dx));
    if (step.dy != 0) Image1->SetTop(forms::AddWrapping(Image1->Top(), step.dy));
  }
}
