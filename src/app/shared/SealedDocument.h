// A document that reads nothing from outside: every picture it shows was
// added as a resource before layout (the readers do that), and whatever else
// Qt would fetch for it (a name no reader added, a stylesheet, a background)
// is nothing, never a file. A plain QTextDocument, and a clone() of any
// document, would instead ask Qt's own loader, which opens any path or
// file: URL at paint time. Header only: pages/ and documents/ both use it.
#pragma once

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QVariant>

#include <memory>

class SealedDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

    // A sealed copy of the document, as clone() makes it: the content and
    // formats, the default font, text option, style sheet, page size, indent
    // width and root frame, and every picture the document holds as a
    // resource. Use it where a plain clone() would be taken.
    static std::unique_ptr<QTextDocument> CopyOf(const QTextDocument& source) {
        return CopyOf(source, source.isEmpty() ? QTextDocumentFragment() : QTextDocumentFragment(&source));
    }
    // The same, from the source's content taken once as a fragment: several
    // copies of one source cost one reading of it.
    static std::unique_ptr<QTextDocument> CopyOf(const QTextDocument& source, const QTextDocumentFragment& content) {
        auto copy = EmptyLike(source);
        if (source.isEmpty()) {
            const QTextCursor from(const_cast<QTextDocument*>(&source));
            QTextCursor(copy.get()).setBlockFormat(from.blockFormat());
            QTextCursor(copy.get()).setBlockCharFormat(from.blockCharFormat());
        } else {
            QTextCursor(copy.get()).insertFragment(content);
        }
        copy->rootFrame()->setFrameFormat(source.rootFrame()->frameFormat());
        CopyPictures(source, *copy);
        copy->setUndoRedoEnabled(source.isUndoRedoEnabled());
        return copy;
    }

    // A sealed copy of the stretch [from, to) of the document's text, with
    // the settings and pictures CopyOf copies; the first block keeps its
    // block format and block character format (and its list only from the
    // document's start: elsewhere the stretch starts outside any). It ends
    // at a block's end or inside a block, and holds whole tables.
    static std::unique_ptr<QTextDocument> CopyOf(const QTextDocument& source, int from, int to) {
        auto copy = EmptyLike(source);
        QTextCursor range(const_cast<QTextDocument*>(&source));
        range.setPosition(from);
        range.setPosition(to, QTextCursor::KeepAnchor);
        QTextCursor(copy.get()).insertFragment(QTextDocumentFragment(range));
        if (from > 0) {
            // A fragment from the start carries its first block whole, as a
            // copy of the whole document does; one from inside does not.
            const QTextCursor first(const_cast<QTextDocument*>(&source)->findBlock(from));
            QTextCursor start(copy.get());
            QTextBlockFormat format = first.blockFormat();
            format.clearProperty(QTextFormat::ObjectIndex);  // the source's list or frame, not the copy's
            start.setBlockFormat(format);
            start.setBlockCharFormat(first.blockCharFormat());
        }
        copy->rootFrame()->setFrameFormat(source.rootFrame()->frameFormat());
        CopyPictures(source, *copy);
        return copy;
    }

protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }

private:
    static std::unique_ptr<SealedDocument> EmptyLike(const QTextDocument& source) {
        auto copy = std::make_unique<SealedDocument>();
        copy->setUndoRedoEnabled(false);
        copy->setDocumentMargin(source.documentMargin());
        copy->setDefaultFont(source.defaultFont());
        copy->setDefaultTextOption(source.defaultTextOption());
        copy->setDefaultStyleSheet(source.defaultStyleSheet());
        copy->setIndentWidth(source.indentWidth());
        copy->setPageSize(source.pageSize());
        copy->setMetaInformation(DocumentTitle, source.metaInformation(DocumentTitle));
        copy->setMetaInformation(DocumentUrl, source.metaInformation(DocumentUrl));
        return copy;
    }

    // The pictures the copy names, from the source's resources. A source
    // that is sealed answers nothing for a name it was never given.
    static void CopyPictures(const QTextDocument& source, QTextDocument& copy) {
        for (QTextBlock block = copy.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (!format.isImageFormat()) continue;
                const QUrl name(format.toImageFormat().name());
                if (copy.resource(ImageResource, name).isValid()) continue;
                const QVariant picture = source.resource(ImageResource, name);
                if (picture.isValid()) copy.addResource(ImageResource, name, picture);
            }
    }
};
