/*
 * Keeps local files, dropped or pasted, out of the text. Both mime overrides apply the same test:
 * one accepts the data, the other emits the paths as FilesDropped instead of inserting anything.
 */
#include "RichEdit.h"

#include <QMimeData>
#include <QUrl>

#include "documents/FileKind.h"

namespace {

// Every dropped file goes to the window, which opens it or says why not; its
// file:// address never lands in the text.
bool IsDocumentFile(const QUrl& url) { return url.isLocalFile() && !url.toLocalFile().isEmpty(); }

}  // namespace

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent) {}

QColor TRichEdit::Color() const { return viewport()->palette().color(QPalette::Base); }

void TRichEdit::SetColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
    // Color() reads the viewport's palette, so the colour must be set there too.
    QPalette vp = viewport()->palette();
    vp.setColor(QPalette::Base, color);
    viewport()->setPalette(vp);
    viewport()->update();
}

bool TRichEdit::canInsertFromMimeData(const QMimeData* source) const {
    if (source->hasUrls())
        for (const QUrl& url : source->urls())
            if (IsDocumentFile(url)) return true;
    return QTextEdit::canInsertFromMimeData(source);
}

void TRichEdit::insertFromMimeData(const QMimeData* source) {
    QStringList paths;
    if (source->hasUrls())
        for (const QUrl& url : source->urls())
            if (IsDocumentFile(url)) paths.append(url.toLocalFile());
    // One local file is enough: whatever else the same data holds is then not inserted.
    if (!paths.isEmpty()) {
        emit FilesDropped(paths);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}
