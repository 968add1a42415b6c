#include "Documents.h"

#include "DocumentImages.h"
#include "Encodings.h"
#include "EpubReader.h"
#include "Fb2Reader.h"
#include "FileIO.h"
#include "FileKind.h"
#include "HtmlReader.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "TextDecoding.h"
#include "shared/DocumentMarks.h"
#include "shared/Messages.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace app {

namespace {

// Plain text as its lines: "\n" for every line end.
QString DecodedLines(const QByteArray& bytes, const QString& encoding) {
    QString text = encoding.isEmpty() ? DecodePlainText(bytes) : DecodeWithEncoding(bytes, encoding);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    return text;
}

std::optional<QColor> Read(QTextDocument& document, FileKind kind, const QString& fileName, const QByteArray& bytes,
                           const LoadOptions& options) {
    const QString folder = QFileInfo(fileName).absolutePath();
    const QString& encoding = options.encoding;
    StyleContext context;
    context.pageWidth = options.page.width();
    context.pageHeight = options.page.height();
    // What is read as markup must be text, whatever its name says: a
    // picture, a program or an archive named .html would be pages of garbage.
    if (kind == FileKind::Fb2 || kind == FileKind::Html || kind == FileKind::Markdown) CheckReadable(bytes, fileName);
    switch (kind) {
        case FileKind::Rtf: return ReadRtf(bytes, document);
        case FileKind::Fb2: ReadFb2(bytes, document); break;
        case FileKind::Fb2Zip: ReadFb2Zip(bytes, document); break;
        case FileKind::Epub: ReadEpub(bytes, document, context); break;
        case FileKind::Html: ReadHtml(bytes, document, folder, encoding, {}, context); break;
        case FileKind::Markdown: ReadMarkdown(bytes, document, folder, encoding, {}, context); break;
        case FileKind::PlainText: {
            CheckReadable(bytes, fileName);
            document.setPlainText(Reflowed(DecodedLines(bytes, encoding), options.reflow));
            break;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QColor> LoadDocument(QTextDocument& document, const QString& fileName, const QString& encoding) {
    LoadOptions options;
    options.encoding = encoding;
    return LoadDocument(document, fileName, options);
}

std::optional<QColor> LoadDocument(QTextDocument& document, const QString& fileName, const LoadOptions& options) {
    const QString& encoding = options.encoding;
    if (!encoding.isEmpty()) CheckEncodingName(encoding);
    const QByteArray bytes = ReadFileBytes(fileName);
    try {
        const FileKind kind = DetectFileKind(fileName, bytes);
        const std::optional<QColor> background = Read(document, kind, fileName, bytes, options);
        // The editor's own kinds keep the editor's pages; the others are laid
        // out as a reader of books would.
        marks::SetBook(document, kind != FileKind::PlainText && kind != FileKind::Rtf);
        // A break before the first block would only make an empty first page.
        QTextBlockFormat first = document.begin().blockFormat();
        if (first.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) {
            first.setPageBreakPolicy(first.pageBreakPolicy() & ~QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(document.begin()).setBlockFormat(first);
        }
        // Pictures wider than the editor are narrowed to it; each keeps its
        // natural size for the page engine, which fits it to the page.
        if (document.textWidth() > 0) FitImagesToWidth(document, document.textWidth() - 2 * document.documentMargin());
        return background;
    } catch (const platform::EConvertError& error) {
        throw messages::Error<platform::EConvertError>(messages::Id::CannotRead,
                                                       {fileName.toStdString(), messages::MessageOf(error)});
    }
}

FileTraits TraitsOfFile(const QString& fileName, const QString& encoding) {
    const QByteArray bytes = ReadFileBytes(fileName);
    FileTraits traits;
    const FileKind kind = DetectFileKind(fileName, bytes);
    traits.rtf = kind == FileKind::Rtf;
    traits.plainText = kind == FileKind::PlainText;
    if (traits.plainText) traits.hardWrapped = LooksHardWrapped(DecodedLines(bytes, encoding));
    return traits;
}

void SaveDocument(const QTextDocument& document, const QString& fileName, bool rtf, std::optional<QColor> background) {
    // Plain text keeps the editor's line separators as line ends.
    QString plain = document.toPlainText();
    plain.replace(QChar::LineSeparator, '\n');
    WriteFileAtomically(fileName, rtf ? WriteRtf(document, background) : plain.toUtf8());
}

namespace {

// A font or size that is the document's own default counts as none.
bool CharacterFormatted(const QTextCharFormat& format, const QFont& standard) {
    if (format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() != QFont::Normal) return true;
    if (format.fontItalic() || format.fontUnderline() || format.fontStrikeOut()) return true;
    const QFont font = format.font().resolve(standard);
    if (font.family() != standard.family() || font.pointSizeF() != standard.pointSizeF() ||
        font.pixelSize() != standard.pixelSize())
        return true;
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().color() != QColor(Qt::black))
        return true;
    return format.hasProperty(QTextFormat::BackgroundBrush);
}

}  // namespace

bool HasFormatting(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (alignment & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) return true;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (CharacterFormatted(it.fragment().charFormat(), document.defaultFont())) return true;
    }
    return false;
}

}  // namespace app
