/*
 * Carries a block's language through Qt's HTML reader as a number and turns it back into a tag.
 * LanguageState gives a tag a place in a process-wide table and returns that index plus
 * kFirstLanguageState; MarkLanguages looks the number up once the HTML is in the document.
 * MarkDocumentLanguage fills only blocks without a mark, so a block's own language stays.
 */
#include "DocumentLanguages.h"

#include "shared/DocumentMarks.h"

#include <QMutex>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace app {

namespace {

// A book names few languages; a hostile one many: past this many the rest
// are not told apart (their blocks keep the document's language).
constexpr int kMaxLanguages = 256;

// Tags are only appended, so a state once given out keeps its meaning while the process runs.
struct Languages {
    QMutex mutex;
    QStringList tags;
};

Languages& Table() {
    static Languages table;
    return table;
}

QString TagOfState(int state) {
    Languages& table = Table();
    const QMutexLocker lock(&table.mutex);
    const int index = state - kFirstLanguageState;
    return index >= 0 && index < table.tags.size() ? table.tags[index] : QString();
}

}  // namespace

int LanguageState(const QString& tag) {
    const QString clean = tag.trimmed();
    if (clean.isEmpty() || clean.size() > 35) return -1;
    for (QChar c : clean)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '-' && c != '_') return -1;
    Languages& table = Table();
    const QMutexLocker lock(&table.mutex);
    // The match is case-sensitive. The first tag gets 0x4C00, the next new one 0x4C01; a known tag
    // gets its number even when the table is full.
    qsizetype index = table.tags.indexOf(clean);
    if (index < 0) {
        if (table.tags.size() >= kMaxLanguages) return -1;
        table.tags << clean;
        index = table.tags.size() - 1;
    }
    return kFirstLanguageState + int(index);
}

void MarkLanguages(QTextDocument& document) {
    QTextCursor cursor(&document);
    bool editing = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int state = block.userState();
        if (state < kFirstLanguageState) continue;
        // Cleared before the lookup, so a number that names no tag does not stay on the block
        // either.
        block.setUserState(-1);
        const QString tag = TagOfState(state);
        if (tag.isEmpty()) continue;
        if (!editing) cursor.beginEditBlock();
        editing = true;
        QTextBlockFormat format;
        format.setProperty(marks::kLanguage, tag);
        cursor.setPosition(block.position());
        // Merging sets the one property and leaves the block's margins, alignment and the rest.
        cursor.mergeBlockFormat(format);
    }
    if (editing) cursor.endEditBlock();
}

void MarkDocumentLanguage(QTextDocument& document, const QString& tag) {
    if (LanguageState(tag) < 0) return;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    QTextBlockFormat format;
    format.setProperty(marks::kLanguage, tag.trimmed());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(marks::kLanguage)) continue;
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(format);
    }
    cursor.endEditBlock();
}

}  // namespace app
