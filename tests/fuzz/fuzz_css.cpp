// The stylesheet path: our own CSS tokenizer and parser, media lists, and
// the cascade over a small page. The input up to its first NUL byte is the
// stylesheet, the rest the page (a fixed one when there is none). What the
// editor is given as a style never names a resource.
#include "FuzzSupport.h"
#include "documents/Cascade.h"
#include "documents/EditorHtml.h"
#include "documents/MarkupTree.h"
#include "documents/StyleSheet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartGuiApplication();  // the styles ask the font database
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QString css = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
    const QString page =
        nul < 0 ? QStringLiteral(
                      "<html><body><div id=a class='b c'><h1>t</h1><p lang=en>x</p><p class=b>y</p>"
                      "<ul><li>z</li></ul></div><p style='color: red; background: url(q)'>w</p></body></html>")
                : QString::fromUtf8(bytes.mid(nul + 1));
    const app::css::StyleSheet sheet = app::css::ParseStyleSheet(css);
    for (const app::css::StyleRule& rule : sheet.rules) {
        for (const app::css::Selector& selector : rule.selectors) {
            FUZZ_CHECK(!selector.compounds.empty());
            FUZZ_CHECK(selector.combinators.size() + 1 == selector.compounds.size());
            FUZZ_CHECK(int(selector.compounds.size()) <= app::css::kMaxCompounds);
        }
        for (const QString& media : rule.media) app::css::MediaMatches(media, {QStringLiteral("screen"), 240, 320});
    }
    for (const app::css::Import& import : sheet.imports) app::css::MediaMatches(import.media, {});
    for (const app::css::FontFace& face : sheet.fontFaces)
        for (const app::css::Declaration& d : face.declarations) app::css::UrlsOf(d.value);
    const app::MarkupTree tree = app::ParseMarkup(page, false);
    const app::Cascade cascade(tree, {&sheet});
    for (int i = 0; i < int(tree.nodes.size()); ++i) {
        if (tree[i].IsText()) continue;
        const QString style = app::EditorStyle(cascade.StyleOf(i));
        FUZZ_CHECK(!style.contains(QLatin1String("url("), Qt::CaseInsensitive));
        FUZZ_CHECK(!style.contains('"') || !style.contains(QLatin1String("\\")));
    }
    const std::vector<app::css::Declaration> declarations = app::css::ParseDeclarations(css);
    FUZZ_CHECK(!app::EditorStyle(declarations).contains(QLatin1String("url("), Qt::CaseInsensitive));
    return 0;
}
