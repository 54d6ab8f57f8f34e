// TForm5's published part: the Image1 field and the FormKeyDown method.
#include "window/form5.h"

TForm5* Form5 = nullptr;

namespace {
using forms::PublishedField;
using forms::PublishedKeyEvent;

const forms::TFieldInfo kFields[] = {
    {"Image1", &PublishedField<TForm5, forms::TImage, &TForm5::Image1>},
};
const forms::TMethodInfo kMethods[] = {
    {"FormKeyDown", &PublishedKeyEvent<TForm5, &TForm5::FormKeyDown>},
};
}  // namespace

const forms::TClassInfo TForm5::Meta{"TForm5", &forms::TForm::Meta, {}, kFields, kMethods};
