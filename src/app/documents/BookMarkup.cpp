/*
 * Turns one document of a book into editor HTML. ReadBookPart parses the markup, gathers the style
 * sheets that apply, registers their fonts, builds the cascade, then writes the body and after it
 * the notes. SheetGatherer holds the sheet order for a single document, while StyleSheets owns the
 * parsed sheets for the whole book; the gatherer has raw pointers into it, so StyleSheets must
 * outlive the call's work. Pictures and inline drawings are named through two callbacks, which
 * also record their keys in the part.
 */
#include "BookMarkup.h"

#include "BookFonts.h"
#include "BookNotes.h"
#include "Cascade.h"
#include "DocumentWarnings.h"
#include "EditorHtml.h"
#include "MarkupTree.h"
#include "TextDecoding.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <unordered_set>

namespace app {

namespace {

// rel is a list of words in any case: "Stylesheet" is taken, "alternate stylesheet" is not.
bool IsStylesheetLink(const MarkupNode& node) {
    const QStringList rel = node.Attribute(u"rel").toLower().split(' ', Qt::SkipEmptyParts);
    return rel.contains("stylesheet") && !rel.contains("alternate");
}

bool ForThisMedium(const MarkupNode& node, const css::MediaContext& medium) {
    return css::MediaMatches(node.Attribute(u"media"), medium);
}

// Lists the sheets of one document in the order the cascade takes them. order_ and bases_ run in
// parallel: the same index is the same sheet, so both must change together.
class SheetGatherer {
public:
    SheetGatherer(ResourceLoader& loader, StyleSheets& sheets, const css::MediaContext& medium)
        : loader_(loader), sheets_(sheets), medium_(medium) {}

    // A sheet and, before it, the sheets it imports.
    void Add(const css::StyleSheet* sheet, const QString& base, int depth) {
        // Null stands for a sheet that could not be read or went past the budget; it adds nothing.
        if (!sheet) return;
        for (const css::Import& import : sheet->imports) {
            // A document's own sheets start at depth 1, so imports are followed down to a sheet at
            // depth 8, whose own imports are skipped.
            if (depth >= kMaxImportDepth || !css::MediaMatches(import.media, medium_)) continue;
            const QString name = loader_.Resolve(base, import.url);
            if (name.isEmpty() || seen_.contains(name)) continue;
            // Marked before the recursion: when a imports b and b imports a, the second a is
            // already seen and the chain ends.
            seen_.insert(name);
            Add(sheets_.Linked(name, loader_), name, depth + 1);
        }
        // After its imports, so that its own rules come later and win over imported ones of equal
        // weight.
        order_.push_back(sheet);
        bases_.push_back(base);
    }

    void AddLinked(const QString& base, const QString& href) {
        const QString name = loader_.Resolve(base, href);
        if (name.isEmpty() || seen_.contains(name)) return;
        seen_.insert(name);
        Add(sheets_.Linked(name, loader_), name, 1);
    }

    // A sheet given twice applies once, where it was given last (the same
    // rules in the same place win as they did).
    void KeepLastOfEach() {
        // Equal <style> texts share one parsed sheet, so a repeat shows up as the same pointer.
        // The sorted copy only detects repeats; order_ is left alone when there are none.
        std::vector<const css::StyleSheet*> sorted = order_;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) return;  // none twice
        std::unordered_set<const css::StyleSheet*> kept;
        std::vector<const css::StyleSheet*> order;
        std::vector<QString> bases;
        // Going backwards, the first sight of a sheet is its last place: A B A is collected as A B
        // and turned round below to B A.
        for (size_t i = order_.size(); i-- > 0;) {
            if (!kept.insert(order_[i]).second) continue;
            order.push_back(order_[i]);
            bases.push_back(bases_[i]);
        }
        order_.assign(order.rbegin(), order.rend());
        bases_.assign(bases.rbegin(), bases.rend());
    }

    std::vector<const css::StyleSheet*> order_;
    std::vector<QString> bases_;  // each sheet's own name, for its references

private:
    ResourceLoader& loader_;
    StyleSheets& sheets_;
    const css::MediaContext& medium_;
    QSet<QString> seen_;
};

}  // namespace

// Looks the name up before reading. A sheet that is absent or too large is stored as null, so it
// is neither read nor counted again. The pointer stays good while this object lives, since each
// sheet has its own allocation and entries are not removed.
const css::StyleSheet* StyleSheets::Linked(const QString& name, ResourceLoader& loader) {
    if (const auto it = sheets_.find(name); it != sheets_.end()) return it->second.get();
    const std::optional<QByteArray> bytes = loader.Read(name);
    std::unique_ptr<css::StyleSheet> sheet;
    if (bytes && Take(bytes->size(), name))
        sheet = std::make_unique<css::StyleSheet>(css::ParseStyleSheet(DecodePlainText(*bytes)));
    return (sheets_[name] = std::move(sheet)).get();
}

// The text itself is the key, so the same <style> in many chapters is parsed and counted once;
// null is remembered here too.
const css::StyleSheet* StyleSheets::Own(const QString& text, const QString& subject) {
    if (const auto it = own_.find(text); it != own_.end()) return it->second.get();
    std::unique_ptr<css::StyleSheet> sheet;
    if (Take(text.size(), subject)) sheet = std::make_unique<css::StyleSheet>(css::ParseStyleSheet(text));
    return (own_[text] = std::move(sheet)).get();
}

// A refused sheet leaves the total as it was, so a smaller one may still fit: with 15 MiB used, 2
// MiB is refused and 1 MiB then taken. Each subject is warned about once.
bool StyleSheets::Take(qint64 bytes, const QString& subject) {
    if (bytes_ + bytes > kMaxBookStyleBytes) {
        if (!warned_.contains(subject)) Warn(Warning::BookStylesTooLarge, subject);
        warned_.insert(subject);
        return false;
    }
    bytes_ += bytes;
    return true;
}

// Works through a sheet's rules once per book, known by its pointer; chapters sharing the sheet
// find its fonts already in fonts_.
void StyleSheets::AddFonts(const css::StyleSheet& sheet, const QString& base, ResourceLoader& loader) {
    if (sheet.fontFaces.empty() || withFonts_.contains(&sheet)) return;
    withFonts_.insert(&sheet);
    for (const css::FontFace& face : sheet.fontFaces) {
        QString family, source;
        // No early exit: a property given twice in the rule counts with its last value.
        for (const css::Declaration& d : face.declarations) {
            if (d.property == u"font-family") family = d.value.trimmed();
            if (d.property == u"src") source = d.value;
        }
        // Takes off one matching pair of quotes; the size test keeps a lone quote from counting as
        // both ends.
        if (family.size() >= 2 && (family.front() == '"' || family.front() == '\'') && family.back() == family.front())
            family = family.mid(1, family.size() - 2).trimmed();
        if (family.isEmpty()) continue;
        // The first source the book holds that Qt can use; local() names
        // are the reader's own fonts, not the book's. One read but of no
        // use, with none after it, is a font left out.
        QString unusable;
        bool used = false;
        for (const QString& url : css::UrlsOf(source)) {
            const QString name = loader.Resolve(base, url);
            const std::optional<QByteArray> bytes = name.isEmpty() ? std::nullopt : loader.Read(name);
            const QString registered = bytes ? RegisteredFontFamily(*bytes) : QString();
            if (registered.isEmpty()) {
                // Without a GUI application no font can be registered, so an empty family says
                // nothing about the file and brings no warning.
                if (bytes && unusable.isEmpty() && QGuiApplication::instance() != nullptr) unusable = name;
                continue;
            }
            // Keyed in lower case, so lookups must use lower case too. A later rule for the same
            // family replaces this entry.
            fonts_.insert(family.toLower(), registered);
            used = true;
            break;
        }
        if (!used && !unusable.isEmpty()) Warn(Warning::FontNotUsable, unusable);
    }
}

namespace {

// Matching the start of the value takes in "avoid-page" as well as "avoid".
bool AvoidsBreak(const std::vector<css::Declaration>& declarations) {
    for (const css::Declaration& d : declarations)
        if ((d.property == u"break-before" || d.property == u"page-break-before") &&
            d.value.trimmed().startsWith(QLatin1String("avoid"), Qt::CaseInsensitive))
            return true;
    return false;
}

// "width=1200, height=1600" (commas or semicolons between).
QSize ViewportOf(const MarkupTree& tree) {
    for (const MarkupNode& node : tree.nodes) {
        if (node.tag != u"meta" || node.Attribute(u"name").trimmed().toLower() != u"viewport") continue;
        int width = 0, height = 0;
        for (const QString& part : node.Attribute(u"content").split(QRegularExpression(QStringLiteral("[,;]")))) {
            const QString key = part.section('=', 0, 0).trimmed().toLower();
            // Text that is not a plain number, such as "device-width", becomes 0, and the tag is
            // then passed over.
            const int value = qRound(part.section('=', 1).trimmed().toDouble());
            if (key == u"width") width = value;
            if (key == u"height") height = value;
        }
        // Both sides must be positive; each is capped at 10000, so 20000 by 500 becomes 10000 by
        // 500.
        if (width > 0 && height > 0) return QSize(std::min(width, 10000), std::min(height, 10000));
    }
    return QSize();
}

}  // namespace

QString EditorHtmlOf(const MarkupSource& source, ResourceLoader& loader, PictureSet& pictures, StyleSheets& sheets,
                     const QString& wrapper, const EditorHtmlOptions& options) {
    return ReadBookPart(source, loader, pictures, sheets, wrapper, options).html;
}

// Takes options by value: the pointers and callbacks set below refer to locals of this call or to
// sheets, and must not reach the caller's copy.
BookPart ReadBookPart(const MarkupSource& source, ResourceLoader& loader, PictureSet& pictures, StyleSheets& sheets,
                      const QString& wrapper, EditorHtmlOptions options) {
    const MarkupTree tree = ParseMarkup(source.text, source.xml);
    if (tree.flattened) Warn(Warning::StructureFlattened, source.shownName);
    css::MediaContext medium;
    medium.width = options.context.pageWidth;
    medium.height = options.context.pageHeight;
    SheetGatherer gatherer(loader, sheets, medium);
    // One pass over both kinds of element keeps <style> and <link> sheets in the tree's common
    // order, which decides between rules of equal weight.
    for (int i = 0; i < int(tree.nodes.size()); ++i) {
        const MarkupNode& node = tree[i];
        if (node.tag == u"style") {
            const QString type = node.Attribute(u"type");
            // A <style> without a type is taken as CSS; another type, or media that do not match,
            // leaves it out.
            if ((!type.isEmpty() && type.compare(QLatin1String("text/css"), Qt::CaseInsensitive) != 0) ||
                !ForThisMedium(node, medium))
                continue;
            gatherer.Add(sheets.Own(tree.TextOf(i), source.shownName), source.name, 1);
        } else if (node.tag == u"link" && IsStylesheetLink(node) && ForThisMedium(node, medium)) {
            gatherer.AddLinked(source.name, node.Attribute(u"href"));
        }
    }
    gatherer.KeepLastOfEach();
    // Each sheet goes with its own base, since font URLs are resolved from the sheet and not from
    // the document.
    for (size_t i = 0; i < gatherer.order_.size(); ++i)
        sheets.AddFonts(*gatherer.order_[i], gatherer.bases_[i], loader);
    options.context.fonts = &sheets.Fonts();
    const Cascade cascade(tree, gatherer.order_, medium);
    BookPart part;
    // An empty name means the reference did not resolve or the picture was not accepted; its key
    // is then not listed in the part.
    const PictureNamer namer = [&](const QString& reference) {
        const QString key = loader.Resolve(source.name, reference);
        const QString name = key.isEmpty() ? QString() : pictures.Add(key, loader.Read(key));
        if (!name.isEmpty()) part.pictures << key;
        return name;
    };
    // An inline drawing goes the way of an SVG file: its references to the
    // book's pictures made from the document's folder.
    int drawings = 0;
    options.drawing = [&](const QByteArray& svg) {
        // The document's name and a running number keep keys apart: the first drawing of
        // OEBPS/c1.xhtml ends in "#pagelux-svg-1". Notes go on with the same count, as their
        // options copy refers to the same variable.
        const QString key = source.name + "#pagelux-svg-" + QString::number(++drawings);
        const QString name = pictures.Add(key, svg);
        if (!name.isEmpty()) part.pictures << key;
        return name;
    };
    const int body = tree.Find(u"body");
    // Markup without a body is written from node 0.
    const int top = body < 0 ? 0 : body;
    // A break to avoid before the document: on its root, body or first block.
    for (int n = top; n >= 0 && !part.avoidBreakBefore;) {
        // Goes down through first children, so in body, section, h1 an "avoid" on the h1 counts
        // for the whole document.
        part.avoidBreakBefore = AvoidsBreak(cascade.StyleOf(n));
        // Text nodes are stepped over, as the style looked for sits on elements.
        int next = tree[n].firstChild;
        while (next >= 0 && tree[next].IsText()) next = tree[next].next;
        n = next;
    }
    // The html element lies above the body, outside the walk just done.
    if (const int html = tree.Find(u"html"); html >= 0 && AvoidsBreak(cascade.StyleOf(html)))
        part.avoidBreakBefore = true;
    part.viewport = ViewportOf(tree);
    part.hasText = !tree.TextOf(top).trimmed().isEmpty();
    part.html.reserve(source.text.size());
    // The document's notes after its text, not where it holds them.
    const DocumentNotes notes = FindNotes(tree);
    // Points into notes, which must stay alive until the last WriteEditorHtml call below.
    if (!notes.notes.empty()) options.hidden = &notes.hidden;
    WriteEditorHtml(tree, cascade, top, wrapper, namer, part.html, options);
    if (notes.notes.empty()) return part;
    EditorHtmlOptions inNote = options;
    // firstStyle is meant for the document's start, which is already written, so the notes go
    // without it.
    inNote.firstStyle.clear();
    QStringList shown;
    for (const DocumentNotes::Note& note : notes.notes) {
        // Each note is written from its own node with an empty wrapper; this div holds it together
        // with its number.
        QString html = "<div>" + NoteNumberHtml(note.number);
        WriteEditorHtml(tree, cascade, note.node, QString(), namer, html, inNote);
        shown << html + "</div>";
    }
    part.html += NotesHtml(shown);
    return part;
}

}  // namespace app
