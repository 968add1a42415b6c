// One (X)HTML document of a book into the editor's HTML: our own element
// tree (MarkupTree.h), the book's stylesheets (its <style> elements, linked
// sheets and their @imports, all through the book's ResourceLoader), the
// cascade, and the pictures named by the program's own resource names. The
// HTML, EPUB and Markdown readers all go this way.
#pragma once

#include "DocumentImages.h"
#include "ResourceLoader.h"
#include "StyleSheet.h"

#include <QString>
#include <QStringView>

#include <map>
#include <memory>

namespace app {

// @import chains are followed this deep; a sheet already read for the
// document is not read again (so a cycle ends).
inline constexpr int kMaxImportDepth = 8;

// The stylesheets of one book, each read and parsed once (an EPUB's chapters
// share theirs).
class StyleSheets {
public:
    // The sheet of that name in the book, or null when there is none.
    const css::StyleSheet* Linked(const QString& name, ResourceLoader& loader);

private:
    std::map<QString, std::unique_ptr<css::StyleSheet>> sheets_;
};

struct MarkupSource {
    QStringView text;
    bool xml = false;   // XHTML (an EPUB's documents)
    QString name;       // its name in the book ("OEBPS/c1.xhtml"); references are made from its folder
    QString shownName;  // for warnings
};

// The document's body as editor HTML: inside `wrapper` ("div", "body")
// carrying the body's own style.
QString EditorHtmlOf(const MarkupSource& source, ResourceLoader& loader, PictureSet& pictures, StyleSheets& sheets,
                     const QString& wrapper);

}  // namespace app
