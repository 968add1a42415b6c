// One (X)HTML document of a book into the editor's HTML: our own element
// tree (MarkupTree.h), the book's stylesheets (its <style> elements, linked
// sheets and their @imports, all through the book's ResourceLoader), the
// cascade, and the pictures named by the program's own resource names. The
// HTML, EPUB and Markdown readers all go this way.
#pragma once

#include "DocumentImages.h"
#include "EditorHtml.h"
#include "ResourceLoader.h"
#include "StyleSheet.h"

#include <QHash>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <map>
#include <memory>

namespace app {

// @import chains are followed this deep; a sheet already read for the
// document is not read again (so a cycle ends).
inline constexpr int kMaxImportDepth = 8;

// The text a book's stylesheets may have together (its <style> elements
// and linked sheets, each distinct one counted once): past it a sheet is left
// out with a warning.
inline constexpr qint64 kMaxBookStyleBytes = 16LL << 20;

// The stylesheets of one book, each read and parsed once (an EPUB's chapters
// share theirs, and a <style> element repeated holds one sheet).
class StyleSheets {
public:
    // The sheet of that name in the book, or null when there is none.
    const css::StyleSheet* Linked(const QString& name, ResourceLoader& loader);
    // The sheet of a <style> element's text in the document `subject`
    // names, or null past the budget.
    const css::StyleSheet* Own(const QString& text, const QString& subject);

    // The fonts the sheet's @font-face rules name (from `base`, the sheet's
    // own name), read and registered once per book; then known by the
    // family the rule gives (Fonts()).
    void AddFonts(const css::StyleSheet& sheet, const QString& base, ResourceLoader& loader);
    // A @font-face family (lower case) to the family the font database has.
    const QHash<QString, QString>& Fonts() const { return fonts_; }

private:
    // Counts a sheet's text against the budget; false (with a warning) past it.
    bool Take(qint64 bytes, const QString& subject);

    std::map<QString, std::unique_ptr<css::StyleSheet>> sheets_;
    std::map<QString, std::unique_ptr<css::StyleSheet>> own_;  // <style> sheets by their text
    qint64 bytes_ = 0;
    QSet<QString> warned_;
    QSet<const css::StyleSheet*> withFonts_;
    QHash<QString, QString> fonts_;
};

struct MarkupSource {
    QStringView text;
    bool xml = false;   // XHTML (an EPUB's documents)
    QString name;       // its name in the book ("OEBPS/c1.xhtml"); references are made from its folder
    QString shownName;  // for warnings
};

// One document of a book as the editor's HTML, and what a reader decides
// about it.
struct BookPart {
    QString html;
    bool avoidBreakBefore = false;  // break-before or page-break-before: avoid at its start
    QSize viewport;                 // a fixed-layout page's <meta name="viewport">, when it gives one
    bool hasText = false;           // anything but white space
    QStringList pictures;           // the keys of the pictures it shows, in order
};

// The document's body as editor HTML: inside `wrapper` ("div", "body")
// carrying the body's own style. `options.context` gives the page its
// @media rules are tested against (MediaContext) and its style resolved
// for; the book's fonts are added to it.
BookPart ReadBookPart(const MarkupSource& source, ResourceLoader& loader, PictureSet& pictures, StyleSheets& sheets,
                      const QString& wrapper, EditorHtmlOptions options = {});
QString EditorHtmlOf(const MarkupSource& source, ResourceLoader& loader, PictureSet& pictures, StyleSheets& sheets,
                     const QString& wrapper, const EditorHtmlOptions& options = {});

}  // namespace app
