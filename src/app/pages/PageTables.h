// Tables within the page's width, in the engine's copy of the document,
// before its layout. A table's fixed widths wider than the page are let go,
// so that Qt's table layout narrows its columns and wraps its cells (at
// words, and inside a word where a column is narrower than one). A table Qt
// would still lay out wider than the page (many columns, wide pictures,
// nested tables, paddings and borders that add up), tried alone at the
// page's width, or that breaks a word of a cell where the word alone would
// fit a line, is shrunk: its text, pictures, paddings and borders together,
// down to three quarters and never below 11 pixels of text. One still too
// wide is re-flowed: each row a block, its cells paragraphs headed by their
// column's header, an empty line between rows, so nothing of it runs off the
// page and every word stays whole.
#pragma once

#include "PageDocument.h"

void FitTables(QTextDocument& document, const PageSetting& setting);
