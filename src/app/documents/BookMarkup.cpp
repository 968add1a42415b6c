#include "BookMarkup.h"

#include "Cascade.h"
#include "DocumentWarnings.h"
#include "EditorHtml.h"
#include "MarkupTree.h"
#include "TextDecoding.h"

#include <QSet>

namespace app {

namespace {

bool IsStylesheetLink(const MarkupNode& node) {
    const QStringList rel = node.Attribute(u"rel").toLower().split(' ', Qt::SkipEmptyParts);
    return rel.contains("stylesheet") && !rel.contains("alternate");
}

bool ForThisMedium(const MarkupNode& node, const css::MediaContext& medium) {
    return css::MediaMatches(node.Attribute(u"media"), medium);
}

class SheetGatherer {
public:
    SheetGatherer(ResourceLoader& loader, StyleSheets& sheets, const css::MediaContext& medium)
        : loader_(loader), sheets_(sheets), medium_(medium) {}

    // A sheet and, before it, the sheets it imports.
    void Add(const css::StyleSheet* sheet, const QString& base, int depth) {
        if (!sheet) return;
        for (const css::Import& import : sheet->imports) {
            if (depth >= kMaxImportDepth || !css::MediaMatches(import.media, medium_)) continue;
            const QString name = loader_.Resolve(base, import.url);
            if (name.isEmpty() || seen_.contains(name)) continue;
            seen_.insert(name);
            Add(sheets_.Linked(name, loader_), name, depth + 1);
        }
        order_.push_back(sheet);
    }

    void AddLinked(const QString& base, const QString& href) {
        const QString name = loader_.Resolve(base, href);
        if (name.isEmpty() || seen_.contains(name)) return;
        seen_.insert(name);
        Add(sheets_.Linked(name, loader_), name, 1);
    }

    std::vector<const css::StyleSheet*> order_;
    std::vector<std::unique_ptr<css::StyleSheet>> own_;  // the document's <style> elements

private:
    ResourceLoader& loader_;
    StyleSheets& sheets_;
    const css::MediaContext& medium_;
    QSet<QString> seen_;
};

}  // namespace

const css::StyleSheet* StyleSheets::Linked(const QString& name, ResourceLoader& loader) {
    if (const auto it = sheets_.find(name); it != sheets_.end()) return it->second.get();
    const std::optional<QByteArray> bytes = loader.Read(name);
    std::unique_ptr<css::StyleSheet> sheet;
    if (bytes) sheet = std::make_unique<css::StyleSheet>(css::ParseStyleSheet(DecodePlainText(*bytes)));
    return (sheets_[name] = std::move(sheet)).get();
}

QString EditorHtmlOf(const MarkupSource& source, ResourceLoader& loader, PictureSet& pictures, StyleSheets& sheets,
                     const QString& wrapper) {
    const MarkupTree tree = ParseMarkup(source.text, source.xml);
    if (tree.flattened) Warn(Warning::StructureFlattened, source.shownName);
    const css::MediaContext medium;
    SheetGatherer gatherer(loader, sheets, medium);
    for (int i = 0; i < int(tree.nodes.size()); ++i) {
        const MarkupNode& node = tree[i];
        if (node.tag == u"style") {
            const QString type = node.Attribute(u"type");
            if ((!type.isEmpty() && type.compare(QLatin1String("text/css"), Qt::CaseInsensitive) != 0) ||
                !ForThisMedium(node, medium))
                continue;
            gatherer.own_.push_back(std::make_unique<css::StyleSheet>(css::ParseStyleSheet(tree.TextOf(i))));
            gatherer.Add(gatherer.own_.back().get(), source.name, 1);
        } else if (node.tag == u"link" && IsStylesheetLink(node) && ForThisMedium(node, medium)) {
            gatherer.AddLinked(source.name, node.Attribute(u"href"));
        }
    }
    const Cascade cascade(tree, gatherer.order_, medium);
    const PictureNamer namer = [&](const QString& reference) {
        const QString key = loader.Resolve(source.name, reference);
        return key.isEmpty() ? QString() : pictures.Add(key, loader.Read(key));
    };
    const int body = tree.Find(u"body");
    QString out;
    out.reserve(source.text.size());
    WriteEditorHtml(tree, cascade, body < 0 ? 0 : body, wrapper, namer, out);
    return out;
}

}  // namespace app
