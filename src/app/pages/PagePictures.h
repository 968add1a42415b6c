// Pictures fitted to the page, in the engine's copy of the document. Each
// picture's size comes from its natural size (the marks the readers leave,
// else the size its format or its resource gives), never from the size the
// editor shows: one wider than its line's room or taller than the text area
// is scaled down, keeping its aspect, to fit whole; a smaller one keeps its
// natural size. A full-page picture (marks::kFullPage: a cover, a spine
// picture, a fixed-layout page) is scaled up or down to fill the text area
// and stands alone on its page, centred. The page breaks then never cut a
// picture: one that does not fit in the rest of a page starts the next.
#pragma once

#include "PageDocument.h"

void FitPictures(QTextDocument& document, const PageSetting& setting);
