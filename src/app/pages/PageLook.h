// How a page looks apart from its text: what the editor shows around and
// under the document. One place, so the window and the batch mode start from
// the same look; the page options asked for ride along with it.
#pragma once

#include "PageOptions.h"

#include <QColor>
#include <QFont>
#include <QTextOption>

// The editor's text: 16 pixels, which are 12 points at the pages' 96 dots
// per inch.
inline constexpr int kEditorPixels = 16, kEditorPoints = 12;

struct PageLook {
    QColor Background = Qt::white;  // the editor's background, under every page
    QColor Text = Qt::black;        // text without a colour of its own
    QFont DefaultFont;              // the editor's default font
    QTextOption::WrapMode Wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;  // as the editor wraps
    PageOptions Options;  // palette, crisp text, margins, spacing, hyphenation

    // The editor's look at start-up: Tahoma, 16 pixels, black on white.
    static PageLook Editor() {
        PageLook look;
        look.DefaultFont = QFont("Tahoma");
        look.DefaultFont.setPixelSize(kEditorPixels);
        return look;
    }
};
