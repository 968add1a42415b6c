// Headings whose words fit the page, in the engine's copy of the document,
// before its layout. A heading's word wider than its line's room would be
// broken inside it ("примечания/ми"): such a heading is drawn smaller,
// every size in it by the same share, until its longest word fits, but
// never below the body size. Only a word wider than the room even at the
// body size is still broken.
#pragma once

#include "PageDocument.h"

void FitHeadings(QTextDocument& document, const PageSetting& setting);
