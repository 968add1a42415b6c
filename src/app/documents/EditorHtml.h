// From a book's element tree and its cascade to the HTML the editor's own
// reader (QTextDocument::setHtml) takes: only elements and attributes it
// knows (HTML5 sections as div, unknown elements as span, scripts, styles,
// forms and the head left out with their content), every element's style
// written on it as an inline style of the properties Qt understands, and
// pictures by the program's own resource names. What Qt receives holds no
// <style>, <link>, <script>, url() or any reference but those names, so Qt's
// own loader is never asked for anything.
#pragma once

#include "Cascade.h"
#include "ComputedStyle.h"
#include "MarkupTree.h"
#include "StyleSheet.h"

#include <QSet>
#include <QString>

#include <functional>
#include <vector>

namespace app {

// The resource name for a picture the book names (an <img src> or SVG
// <image href> as written), or an empty string to leave the picture out.
using PictureNamer = std::function<QString(const QString& reference)>;

// Where the editor's HTML of a long document may be cut into pieces that
// Qt reads one after the other (SetEditorHtml): between blocks, about every
// kEditorHtmlCutEvery characters. Read whole, the mark changes nothing.
inline const QString kEditorHtmlCut = QStringLiteral("<!--pagelux-cut-->");
inline constexpr qsizetype kEditorHtmlCutEvery = 1 << 16;

struct EditorHtmlOptions {
    StyleContext context;               // the page and the book's fonts the style is resolved for
    QString firstStyle;                 // CSS on the first div only ("page-break-before:always;")
    const QSet<int>* hidden = nullptr;  // nodes left out with their content (a chapter's notes)
    // The resource name for an inline <svg> drawing (its markup as an SVG
    // document), or an empty string to leave it out; without it the
    // drawing's text and pictures are shown as they come.
    std::function<QString(const QByteArray& svg)> drawing;
};

// An inline <svg> element of the tree as an SVG document of its own: the
// names the tree keeps in lower case given SVG's own case (viewBox,
// linearGradient, ...), the SVG namespace declared.
QByteArray SvgDocument(const MarkupTree& tree, int node);

// Writes the content of `node` (its children) to `out`, inside a div
// carrying the node's own style (inside a body when `wrapper` is "body"),
// or bare when wrapper is empty; with kEditorHtmlCut between blocks. Each
// element's style is resolved first (ComputedStyle.h): lengths in pixels,
// text-align (as Qt's align attribute: its CSS reader has no justify),
// text-indent and the language on every block.
void WriteEditorHtml(const MarkupTree& tree, const Cascade& cascade, int node, const QString& wrapper,
                     const PictureNamer& pictures, QString& out, const EditorHtmlOptions& options = {});

// The declarations as an inline style Qt's reader understands: unknown
// properties and values naming resources dropped (a background keeps its
// colour), "break-before: page" as "page-break-before: always". Without
// `box`, margins, paddings, borders and sizes are dropped too (a book's
// body becomes a block among others).
QString EditorStyle(const std::vector<css::Declaration>& declarations, bool box = true);

}  // namespace app
