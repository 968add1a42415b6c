// The page options that change the document itself: soft hyphens, crisp
// glyphs, line height. Only for the page engine's own copy, before it is laid
// out; never the editor's document or one that is saved.
#pragma once

#include "PageOptions.h"

#include <QTextDocument>

// Undo is switched off: the edits are for the pages alone. Raises an error
// when hyphenation finds no dictionary.
void ApplyPageOptions(QTextDocument& document, const PageOptions& options);
