// A book's cascaded style resolved as a browser computes it, into what Qt's
// HTML reader takes: every length in pixels (em and % against the element's
// own computed font size or the page, pt, pc, in, cm, mm, rem, ex, ch),
// font sizes by keyword, the inherited properties Qt does not inherit
// between blocks (text-align, text-indent, the language) carried down the
// tree, padding of a block as margin, the book's @font-face families and
// the generic families as faces installed here. And the page wins over the
// publisher, as e-readers let it: the horizontal margins and paddings of
// the page-level blocks (the body and the wrappers around the whole text)
// are capped at kPageMarginPercent of the page's width, and float,
// position and max-width, meant for a desktop browser's window, are
// dropped.
#pragma once

#include "MarkupTree.h"
#include "StyleSheet.h"

#include <QHash>
#include <QString>

#include <vector>

namespace app {

// The editor's 12 points at the pages' 96 dots per inch: 1em at the top.
inline constexpr qreal kRootFontPixels = 16;
// The share of the page's width the page-level margins may take on a side.
inline constexpr int kPageMarginPercent = 5;
// The page's width where it is not known yet (the window before a page
// size is chosen): the phone page's.
inline constexpr int kUnknownPageWidth = 240;

// What a book's style is resolved against.
struct StyleContext {
    int pageWidth = 0, pageHeight = 0;               // pixels; 0: not known
    const QHash<QString, QString>* fonts = nullptr;  // @font-face family (lower case) to the face registered
    QString language;                                // the book's own, when its markup names none
};

// What an element hands down to its children.
struct ComputedStyle {
    qreal fontPixels = kRootFontPixels;
    QString align;  // "left", "right", "center", "justify"; empty: left
    qreal indent = 0;
    QString language;
    bool pageLevel = true;      // the root, the body and the wrappers around all the text
    bool preformatted = false;  // inside <pre> or white-space: pre
};

// The element's declarations resolved (see above); `own` gets what its
// children inherit. `block`: the element is a block of text of its own in
// Qt (a paragraph, heading, list item, cell, ...).
std::vector<css::Declaration> ResolveStyle(const std::vector<css::Declaration>& declarations, const MarkupNode& node,
                                           const ComputedStyle& parent, ComputedStyle& own,
                                           const StyleContext& context);

// A length in pixels ("1.5em", "12pt", "5%", "0"), against the font size
// and, for %, the base; nothing for what is not a length.
std::optional<qreal> LengthPixels(QStringView value, qreal fontPixels, qreal percentBase);

// The face a font-family list is drawn in here: the first of its families
// the book embeds (by the name its @font-face gives), is installed, or is
// generic (serif, sans-serif and monospace as DejaVu Serif, DejaVu Sans and
// DejaVu Sans Mono), quoted; the list as it is when none is.
QString DrawnFamily(const QString& list, const QHash<QString, QString>* fonts);

}  // namespace app
