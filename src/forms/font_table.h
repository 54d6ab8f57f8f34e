// The fonts whose metrics the program carries: only what its window
// description names. Values from the fonts' OS/2 and head tables.
#pragma once
#include "forms/fontmetrics.h"

namespace forms {

inline constexpr TFontMetrics kCarriedFonts[] = {
    {"Tahoma", 2048, 2049, 423},
};

}  // namespace forms
