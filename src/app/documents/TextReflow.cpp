/*
 * Joins the lines of hand-wrapped text into one line per paragraph. Reflowed takes one wrap width
 * for the whole text, then walks it run by run: blank lines and runs that fail Prose are copied as
 * they are, the others are joined. In Auto mode LooksHardWrapped must accept the text first. Line
 * lengths leave out trailing whitespace but count the indent.
 */
#include "TextReflow.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace app {

namespace {

qsizetype Length(const QString& line) {
    qsizetype end = line.size();
    while (end > 0 && line[end - 1].isSpace()) --end;
    return end;
}

bool Blank(const QString& line) { return line.trimmed().isEmpty(); }

bool Indented(const QString& line) { return !line.isEmpty() && (line[0] == ' ' || line[0] == '\t'); }

// The wrap width: the 90th percentile of the lengths of the lines holding
// text; 0 for too few of them.
qsizetype WrapWidth(const QStringList& lines) {
    std::vector<qsizetype> lengths;
    for (const QString& line : lines)
        if (!Blank(line)) lengths.push_back(Length(line));
    if (lengths.size() < size_t(kMinWrappedLines)) return 0;
    std::sort(lengths.begin(), lengths.end());
    // With 12 lines the index is 12 * 9 / 10 = 10, the second longest, so one overlong line does
    // not set the width.
    return lengths[lengths.size() * 9 / 10];
}

// At width 70 a line of 53 passes (212 >= 210) and one of 52 does not (208).
bool Full(const QString& line, qsizetype width) { return Length(line) * 4 >= width * 3; }

// A run of lines between blank lines that reads as prose.
bool Prose(const QStringList& lines, qsizetype from, qsizetype to, qsizetype width) {
    if (to - from < 2 || width < kMinWrapWidth) return false;  // short lines are verse, whatever the text
    static const QRegularExpression marker(QStringLiteral(R"(^\s*(?:[-*+•·–—]|\d{1,3}[.)]|[A-Za-z][.)])\s)"));
    static const QRegularExpression columns(QStringLiteral(R"(\S(?: {3,}|\t)\S)"));
    qsizetype full = 0, indented = 0;
    for (qsizetype i = from; i < to; ++i) {
        if (marker.match(lines[i]).hasMatch() || columns.match(lines[i]).hasMatch()) return false;
        // The run's last line is not counted, as a paragraph usually ends short: a run of 5 needs
        // 3 full lines among its first 4 (3 * 2 > 4).
        if (i + 1 < to && Full(lines[i], width)) ++full;
        if (Indented(lines[i])) ++indented;
    }
    if (indented == to - from) return false;  // indented as a whole: a quotation, verse or code
    return full * 2 > (to - from - 1);
}

}  // namespace

bool LooksHardWrapped(const QString& text) {
    const QStringList lines = text.split('\n');
    const qsizetype width = WrapWidth(lines);
    if (width < kMinWrapWidth || width > kMaxWrapWidth) return false;
    qsizetype textLines = 0, full = 0, blankBreaks = 0, indentBreaks = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (Blank(lines[i])) {
            if (i > 0 && !Blank(lines[i - 1]) && i + 1 < lines.size() && !Blank(lines[i + 1])) ++blankBreaks;
            continue;
        }
        ++textLines;
        if (Full(lines[i], width)) ++full;
        if (i > 0 && Indented(lines[i]) && !Blank(lines[i - 1]) && !Indented(lines[i - 1])) ++indentBreaks;
    }
    return full * 2 >= textLines && (blankBreaks >= 2 || indentBreaks >= 2);
}

QString Reflowed(const QString& text, Reflow reflow) {
    if (reflow == Reflow::Off || (reflow == Reflow::Auto && !LooksHardWrapped(text))) return text;
    const QStringList lines = text.split('\n');
    qsizetype width = WrapWidth(lines);
    // Reached with Reflow::On and fewer than kMinWrappedLines text lines. The longest line then
    // serves as the width, and Prose still refuses one under kMinWrapWidth.
    if (width <= 0) {
        for (const QString& line : lines) width = std::max(width, Length(line));
    }
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < lines.size()) {
        if (Blank(lines[i])) {
            out += lines[i] + '\n';
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < lines.size() && !Blank(lines[end])) ++end;
        if (!Prose(lines, i, end, width)) {
            for (qsizetype k = i; k < end; ++k) out += lines[k] + '\n';
        } else {
            QString paragraph;
            for (qsizetype k = i; k < end; ++k) {
                const QString& line = lines[k];
                // Testing k == i first keeps lines[k - 1] inside the run. The source line before
                // is measured, not the paragraph joined so far.
                const bool starts = k == i || Indented(line) || !Full(lines[k - 1], width);
                if (starts && k > i) {
                    out += paragraph + '\n';
                    paragraph.clear();
                }
                if (paragraph.isEmpty()) {
                    paragraph = line.left(Length(line));  // an indented first line keeps its indent
                } else {
                    // The hyphen itself is kept: "well-" and "known" give "well-known", while
                    // "1990-" or a following capital gets a space.
                    const QString word = line.trimmed();
                    // A word broken with a hyphen at the line's end stays one word.
                    if (!(paragraph.endsWith('-') && paragraph.size() > 1 &&
                          paragraph[paragraph.size() - 2].isLetter() && !word.isEmpty() && word[0].isLower()))
                        paragraph += ' ';
                    paragraph += word;
                }
            }
            out += paragraph + '\n';
        }
        i = end;
    }
    // Empty text splits into one empty piece, so it comes out empty again.
    out.chop(1);  // the split's last piece had no line end
    return out;
}

}  // namespace app
