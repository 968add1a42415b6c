// Markdown through Qt's own Markdown reader, made safe and linear around it.
#include "DocumentImages.h"
#include "DocumentWarnings.h"
#include "Encodings.h"
#include "HtmlReader.h"
#include "MarkupTree.h"
#include "TextDecoding.h"
#include "shared/SealedDocument.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

#include <vector>

namespace app {

namespace {

// Qt's reader makes a GitHub table a cell at a time, each cell costing in
// proportion to the document so far: a table of 100,000 rows would take
// hours. Such tables become HTML tables before it reads them (its HTML
// tables cost in proportion to their size), looking as Qt makes them: a
// border, the header row bold, each column's alignment.

bool IsFence(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && i < 4 && line[i] == ' ') ++i;
    const QStringView rest = QStringView(line).mid(i);
    return i <= 3 && (rest.startsWith(u"```") || rest.startsWith(u"~~~"));
}

bool IsDelimiterRow(const QString& line) {
    static const QRegularExpression delimiter(QStringLiteral(R"(^\s{0,3}\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$)"));
    return line.contains('-') && delimiter.match(line).hasMatch();
}

// The cells of a table row, their pipes escaped with a backslash kept in.
QStringList CellsOf(const QString& row) {
    QString t = row.trimmed();
    if (t.startsWith('|')) t.remove(0, 1);
    if (t.endsWith('|') && !t.endsWith(QLatin1String("\\|"))) t.chop(1);
    QStringList cells;
    QString cell;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (t[i] == '|') {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += t[i];
        }
    }
    cells << cell.trimmed();
    return cells;
}

// A cell's inline Markdown as HTML: code spans, strong, emphasis,
// strikethrough, links, pictures, backslash escapes; inline HTML tags stay.
QString InlineHtml(const QString& cell) {
    QStringList kept;  // code spans and escaped characters, out of reach of the rules below
    auto keep = [&](const QString& html) {
        kept << html;
        return QStringLiteral("\uE000%1\uE001").arg(kept.size() - 1);
    };
    QString t;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell[i];
        if (c == '\\' && i + 1 < cell.size() && cell[i + 1].isPunct()) {
            t += keep(QString(cell[++i]).toHtmlEscaped());
        } else if (c == '`') {
            qsizetype run = 1;
            while (i + run < cell.size() && cell[i + run] == '`') ++run;
            const QString fence(run, '`');
            const qsizetype end = cell.indexOf(fence, i + run);
            if (end < 0) {
                t += fence;
                i += run - 1;
                continue;
            }
            t += keep("<code>" + cell.mid(i + run, end - i - run).trimmed().toHtmlEscaped() + "</code>");
            i = end + run - 1;
        } else if (c == '<') {
            static const QRegularExpression tag(QStringLiteral(R"(\G</?[A-Za-z][A-Za-z0-9-]*(?:\s[^<>]*)?/?>)"));
            const QRegularExpressionMatch m = tag.match(cell, i);
            if (m.hasMatch()) {
                t += keep(m.captured());
                i += m.capturedLength() - 1;
            } else {
                t += QStringLiteral("&lt;");
            }
        } else if (c == '&') {
            t += QStringLiteral("&amp;");
        } else if (c == '>') {
            t += QStringLiteral("&gt;");
        } else if (c == '"') {
            t += QStringLiteral("&quot;");
        } else {
            t += c;
        }
    }
    static const QRegularExpression picture(
        QStringLiteral(R"(!\[([^\]]*)\]\(\s*([^)\s]+)(?:\s+&quot;[^)]*&quot;)?\s*\))"));
    static const QRegularExpression link(QStringLiteral(R"(\[([^\]]+)\]\(\s*([^)\s]+)(?:\s+&quot;[^)]*&quot;)?\s*\))"));
    static const QRegularExpression strong(QStringLiteral(R"(\*\*(.+?)\*\*|__(.+?)__)"));
    static const QRegularExpression emphasis(QStringLiteral(R"(\*(.+?)\*|(?<![A-Za-z0-9])_(.+?)_(?![A-Za-z0-9]))"));
    static const QRegularExpression strike(QStringLiteral(R"(~~(.+?)~~)"));
    t.replace(picture, QStringLiteral("<img src=\"\\2\" alt=\"\\1\">"));
    t.replace(link, QStringLiteral("<a href=\"\\2\">\\1</a>"));
    t.replace(strong, QStringLiteral("<b>\\1\\2</b>"));
    t.replace(emphasis, QStringLiteral("<i>\\1\\2</i>"));
    t.replace(strike, QStringLiteral("<s>\\1</s>"));
    static const QRegularExpression placeholder(QStringLiteral("\uE000(\\d+)\uE001"));
    QString out;
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(t); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(t).mid(at, m.capturedStart() - at);
        out += kept.value(m.captured(1).toInt());
        at = m.capturedEnd();
    }
    out += QStringView(t).mid(at);
    return out;
}

QString TableHtml(const QStringList& header, const QString& delimiter, const QStringList& rows) {
    QStringList aligns;
    for (const QString& d : CellsOf(delimiter)) {
        const bool left = d.startsWith(':'), right = d.endsWith(':');
        aligns << (left && right ? QStringLiteral(" align=\"center\"")
                   : right       ? QStringLiteral(" align=\"right\"")
                                 : QString());
    }
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"2\">\n<tr>");
    for (int c = 0; c < header.size(); ++c)
        html += "<td" + aligns.value(c) + "><b>" + InlineHtml(header[c]) + "</b></td>";
    html += "</tr>\n";
    for (const QString& row : rows) {
        const QStringList cells = CellsOf(row);
        html += QStringLiteral("<tr>");
        // As many cells as the header: missing ones empty, extra ones dropped, as GitHub does.
        for (int c = 0; c < header.size(); ++c)
            html += "<td" + aligns.value(c) + ">" + InlineHtml(cells.value(c)) + "</td>";
        html += "</tr>\n";
    }
    return html + QStringLiteral("</table>");
}

// The text with its GitHub tables as HTML tables, outside code blocks.
QString TablesAsHtml(const QString& text) {
    const QStringList lines = text.split('\n');
    QStringList out;
    out.reserve(lines.size());
    bool fenced = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (IsFence(line)) fenced = !fenced;
        const bool indented = line.startsWith(QLatin1String("    ")) || line.startsWith('\t');
        if (fenced || indented || i + 1 >= lines.size() || !line.contains('|') || !IsDelimiterRow(lines[i + 1]) ||
            CellsOf(line).size() != CellsOf(lines[i + 1]).size()) {
            out << line;
            continue;
        }
        const QStringList header = CellsOf(line);
        const QString delimiter = lines[++i];
        QStringList rows;
        while (i + 1 < lines.size() && !lines[i + 1].trimmed().isEmpty() && lines[i + 1].contains('|') &&
               !IsFence(lines[i + 1]))
            rows << lines[++i];
        // An HTML block ends at a blank line; one more keeps the next line out of it.
        out << QString() << TableHtml(header, delimiter, rows) << QString();
    }
    return out.join('\n');
}

int FrameDepth(QTextFrame* frame) {
    int depth = 0;
    for (QTextFrame* up = frame->parentFrame(); up; up = up->parentFrame()) ++depth;
    return depth;
}

// Tables nested deeper than kMaxTableDepth (raw HTML in the Markdown) as
// plain paragraphs of their text: Qt's own HTML writer and layout recurse
// once per level. Returns whether any was.
bool FlattenDeepTables(QTextDocument& document) {
    bool any = false;
    for (;;) {
        // The first frame in document order that is too deep, walking frames without recursion.
        QTextFrame* deep = nullptr;
        std::vector<QTextFrame*> pending{document.rootFrame()};
        while (!pending.empty() && !deep) {
            QTextFrame* frame = pending.back();
            pending.pop_back();
            if (FrameDepth(frame) > kMaxTableDepth) {
                deep = frame;
                break;
            }
            const QList<QTextFrame*> children = frame->childFrames();
            for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
        }
        if (!deep) return any;
        any = true;
        QTextCursor cursor(&document);
        cursor.setPosition(deep->firstPosition() - 1);
        cursor.setPosition(deep->lastPosition() + 1, QTextCursor::KeepAnchor);
        const QString text = cursor.selection().toPlainText();
        cursor.removeSelectedText();
        QStringList paragraphs = text.split('\n', Qt::SkipEmptyParts);
        cursor.insertText(paragraphs.join(QChar::ParagraphSeparator));
    }
}

}  // namespace

QString MarkdownAsHtml(QString text) {
    text.replace("\r\n", "\n");
    // Front matter (pandoc's, a static site's) is data about the text, not text.
    static const QRegularExpression frontMatter(QStringLiteral("\\A---\n.*?\n(?:---|\\.\\.\\.)\n"),
                                                QRegularExpression::DotMatchesEverythingOption);
    text.remove(frontMatter);
    // Raw HTML in the Markdown may name anything: this document fetches nothing.
    SealedDocument scratch;
    scratch.setUndoRedoEnabled(false);
    scratch.setMarkdown(TablesAsHtml(text), QTextDocument::MarkdownDialectGitHub);
    if (FlattenDeepTables(scratch)) Warn(Warning::StructureFlattened, QString());
    return scratch.toHtml();
}

}  // namespace app
