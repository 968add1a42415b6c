/*
 * Finds a document's footnotes and endnotes so that they can be left out of the running text and
 * set after it. FindNotes goes through the tree once, handing the nearest note and container down
 * from parent to child, and collects notes, nodes to hide and the text of references. Numbers are
 * given after that pass, and two helpers make the HTML for a number and for the block of notes.
 */
#include "BookNotes.h"

#include <QHash>

namespace app {

namespace {

// The value is lowered before comparing, so the tokens passed in must be lower case.
bool HasToken(const QString& value, const QStringList& tokens) {
    if (value.isEmpty()) return false;
    for (const QString& token : value.toLower().split(' ', Qt::SkipEmptyParts))
        if (tokens.contains(token)) return true;
    return false;
}

bool IsNote(const MarkupNode& node) {
    return HasToken(node.Attribute(u"epub:type"), {"footnote", "endnote", "rearnote", "note"}) ||
           HasToken(node.Attribute(u"role"), {"doc-footnote", "doc-endnote"});
}

bool IsContainer(const MarkupNode& node) {
    return HasToken(node.Attribute(u"epub:type"), {"footnotes", "endnotes", "rearnotes"}) ||
           HasToken(node.Attribute(u"role"), {"doc-footnotes", "doc-endnotes"}) ||
           HasToken(node.Attribute(u"class"), {"footnotes"}) || node.Attribute(u"id").toLower() == u"footnotes";
}

bool IsReference(const MarkupNode& node) {
    return node.tag == u"a" &&
           (HasToken(node.Attribute(u"epub:type"), {"noteref"}) || HasToken(node.Attribute(u"role"), {"doc-noteref"}));
}

bool IsBackLink(const MarkupNode& node) {
    return node.tag == u"a" && (HasToken(node.Attribute(u"role"), {"doc-backlink"}) ||
                                HasToken(node.Attribute(u"epub:type"), {"backlink"}) ||
                                HasToken(node.Attribute(u"class"), {"footnote-back"}));
}

}  // namespace

DocumentNotes FindNotes(const MarkupTree& tree) {
    DocumentNotes found;
    const int count = int(tree.nodes.size());
    // Parents come before their children: each node's nearest note and
    // container above it, from its parent's.
    std::vector<int> note(size_t(count), -1), container(size_t(count), -1);
    QHash<QString, QString> numbers;  // a note's id to its reference's text
    std::vector<bool> holdsNote(size_t(count), false);
    // Starts after the root, node 0, which is never taken as a note or a container.
    for (int i = 1; i < count; ++i) {
        const MarkupNode& node = tree[i];
        const int parent = node.parent;
        if (parent > 0) {
            note[size_t(i)] = note[size_t(parent)];  // a note's own entry is itself
            // Strictly above: a container's own entry names the next one outside it, or -1, which
            // the outward walk below relies on.
            container[size_t(i)] = IsContainer(tree[parent]) ? parent : container[size_t(parent)];
        }
        if (node.IsText()) continue;
        // Inside a note just back links matter: a list item there is not a note of its own, and a
        // reference there gives no number.
        if (note[size_t(i)] >= 0) {
            if (IsBackLink(node)) found.hidden.insert(i);
            continue;
        }
        if (IsReference(node) && node.Attribute(u"href").startsWith('#')) {
            QString text = tree.TextOf(i).trimmed();
            // "[12]" and "(3)" become "12" and "3", so the number is shown without its brackets.
            if (text.size() >= 2 && QString("[(").contains(text.front()) && QString("])").contains(text.back()))
                text = text.mid(1, text.size() - 2).trimmed();
            // When several references point at one note, the last one's text is kept.
            numbers.insert(node.Attribute(u"href").mid(1), text);
        }
        // A list item in a container is a note even when it carries no mark itself.
        const bool item = container[size_t(i)] >= 0 && node.tag == u"li";
        if (IsNote(node) || item) {
            found.notes.push_back({i, QString()});
            found.hidden.insert(i);
            note[size_t(i)] = i;
            // Marks each container outwards from the note. The loop after this pass hides the
            // outermost marked one, which takes those inside with it.
            for (int up = container[size_t(i)]; up > 0; up = container[size_t(up)]) holdsNote[size_t(up)] = true;
        }
    }
    // A container is left out only where it holds notes (its rule and list with them).
    for (int i = 1; i < count; ++i)
        if (holdsNote[size_t(i)] && container[size_t(i)] < 0) found.hidden.insert(i);
    int place = 0;
    for (DocumentNotes::Note& each : found.notes) {
        ++place;
        const QString id = tree[each.node].Attribute(u"id");
        // Looked up after the pass, as a reference may stand after its note. Without any text from
        // one, the note's place counts: the third note gets "3".
        each.number = id.isEmpty() ? QString() : numbers.value(id);
        if (each.number.isEmpty()) each.number = QString::number(place);
    }
    return found;
}

QString NoteNumberHtml(const QString& number) {
    // The number is text from the book and may hold "&" or "<", hence the escaping.
    return "<p style=\"font-weight:bold;\">" + number.toHtmlEscaped() + "</p>";
}

QString NotesHtml(const QStringList& notes) {
    // No notes, no rule either.
    if (notes.isEmpty()) return QString();
    return "<hr width=\"30%\" align=\"left\"><div style=\"font-size:13px;\">" + notes.join(QString()) + "</div>";
}

}  // namespace app
