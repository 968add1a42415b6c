#include "HtmlReader.h"

#include "Encodings.h"
#include "TextDecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

namespace app {

namespace {

constexpr qint64 kMaxPictureFileBytes = 64LL << 20;

// The charset a page names in its first bytes, or empty.
QByteArray DeclaredCharset(const QByteArray& bytes) {
    static const QRegularExpression declaration(
        QStringLiteral(R"((?:encoding|charset)\s*=\s*["']?([A-Za-z0-9_.:-]{1,40}))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = declaration.match(QString::fromLatin1(bytes.left(2048)));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

QString DecodeIn(const QByteArray& bytes, const QByteArray& charset) {
    const QByteArray known = IconvNameOf(QString::fromLatin1(charset));
    const QByteArray name = known.isEmpty() ? charset.toUpper() : known;
    if (name == "UTF-8") {
        QStringDecoder utf8(QStringDecoder::Utf8);
        return utf8(bytes);
    }
    const QString text = DecodeCodePage(bytes, name.constData());
    return text.isEmpty() && !bytes.isEmpty() ? DecodeUtf8OrGuessed(bytes) : text;
}

QString AttributeOf(const QString& tag, const QString& attribute) {
    const QRegularExpression re("\\s" + attribute + R"re(\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re",
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(tag);
    if (!m.hasMatch()) return QString();
    for (int i = 1; i <= 3; ++i)
        if (m.capturedStart(i) >= 0) return m.captured(i);
    return QString();
}

}  // namespace

bool LooksLikeHtml(const QByteArray& bytes) {
    const QByteArray head = bytes.left(2048).toLower();
    return head.contains("<!doctype html") || head.contains("<html");
}

QString DecodeMarkup(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return DecodePlainText(bytes);
    const QByteArray charset = DeclaredCharset(bytes);
    return charset.isEmpty() ? DecodeUtf8OrGuessed(bytes) : DecodeIn(bytes, charset);
}

QString PageBreaksForEditor(QString text) {
    static const QRegularExpression modern(
        QStringLiteral(R"((?<![\w-])break-(before|after)\s*:\s*(?:page|left|right|recto|verso|always))"),
        QRegularExpression::CaseInsensitiveOption);
    return text.replace(modern, QStringLiteral("page-break-\\1:always"));
}

QString RewritePictureSources(const QString& html, const std::function<QString(const QString& src)>& resolve) {
    static const QRegularExpression tags(QStringLiteral(R"(<(img|image)\b[^>]*>)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype at = 0;
    for (auto it = tags.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(html).mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString tag = m.captured();
        const bool img = m.captured(1).compare("img", Qt::CaseInsensitive) == 0;
        QString src = AttributeOf(tag, img ? "src" : "(?:xlink:)?href");
        const QString name = src.isEmpty() ? QString() : resolve(QTextDocumentFragment::fromHtml(src).toPlainText());
        if (name.isEmpty()) continue;
        QString replacement = "<img src=\"" + name.toHtmlEscaped() + "\"";
        for (const char* size : {"width", "height"})
            if (const QString v = AttributeOf(tag, size); !v.isEmpty())
                replacement += QString(" %1=\"%2\"").arg(size, v.toHtmlEscaped());
        out += replacement + ">";
    }
    out += QStringView(html).mid(at);
    return out;
}

PictureSource PicturesNextTo(const QString& folder) {
    return [folder](const QString& name) -> QByteArray {
        const QUrl url(name);
        if (!url.scheme().isEmpty() && url.scheme() != "file") return QByteArray();  // never the network
        const QString path = url.isLocalFile() ? url.toLocalFile() : QDir(folder).absoluteFilePath(name);
        const QFileInfo info(path);
        // A fifo or a device would block or never end.
        if (!info.isFile() || info.size() > kMaxPictureFileBytes) return QByteArray();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return QByteArray();
        return file.read(kMaxPictureFileBytes);
    };
}

void ReadHtml(const QByteArray& bytes, QTextDocument& document, const QString& folder, const QString& encoding) {
    const QString text = encoding.isEmpty() ? DecodeMarkup(bytes) : DecodeWithEncoding(bytes, encoding);
    document.setHtml(PageBreaksForEditor(text));
    ResolvePictures(document, PicturesNextTo(folder));
}

void ReadMarkdown(const QByteArray& bytes, QTextDocument& document, const QString& folder, const QString& encoding) {
    QString text = encoding.isEmpty() ? DecodePlainText(bytes) : DecodeWithEncoding(bytes, encoding);
    text.replace("\r\n", "\n");
    // Front matter (pandoc's, a static site's) is data about the text, not text.
    static const QRegularExpression frontMatter(QStringLiteral("\\A---\n.*?\n(?:---|\\.\\.\\.)\n"),
                                                QRegularExpression::DotMatchesEverythingOption);
    text.remove(frontMatter);
    document.setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
    ResolvePictures(document, PicturesNextTo(folder));
}

}  // namespace app
