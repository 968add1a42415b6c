/*
 * Decodes the bytes of an HTML or Markdown page and puts the result into a QTextDocument. An
 * encoding given by the caller wins; otherwise the bytes decide, by way of DecodeMarkup for HTML
 * and DecodePlainText for Markdown. ReadPage then sets up the resource loader and picture set, has
 * the chosen function build the editor's HTML and hands it to SetEditorHtml. Markdown becomes HTML
 * first and then takes the same path.
 */
#include "HtmlReader.h"

#include "BookMarkup.h"
#include "DocumentImages.h"
#include "Encodings.h"
#include "TextDecoding.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace app {

namespace {

// The charset a page names in its first bytes, or empty.
QByteArray DeclaredCharset(const QByteArray& bytes) {
    static const QRegularExpression declaration(
        QStringLiteral(R"((?:encoding|charset)\s*=\s*["']?([A-Za-z0-9_.:-]{1,40}))"),
        QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps each byte to one character, so the search works before the encoding is known.
    // The first match wins, be it an XML encoding or a charset.
    const QRegularExpressionMatch m = declaration.match(QString::fromLatin1(bytes.left(2048)));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

QString DecodeIn(const QByteArray& bytes, const QByteArray& charset) {
    const QByteArray known = IconvNameOf(QString::fromLatin1(charset));
    // A name IconvNameOf gives nothing for is still tried as written, in capitals.
    const QByteArray name = known.isEmpty() ? charset.toUpper() : known;
    if (name == "UTF-8") {
        QStringDecoder utf8(QStringDecoder::Utf8);
        return utf8(bytes);
    }
    const QString text = DecodeCodePage(bytes, name.constData());
    // An empty result from bytes that were not empty counts as a failed conversion, and the
    // encoding is guessed instead.
    return text.isEmpty() && !bytes.isEmpty() ? DecodeUtf8OrGuessed(bytes) : text;
}

}  // namespace

bool LooksLikeHtml(const QByteArray& bytes) {
    const QByteArray head = bytes.left(2048).toLower();
    return head.contains("<!doctype html") || head.contains("<html");
}

QString DecodeMarkup(const QByteArray& bytes) {
    // A byte order mark outranks a declared charset. UTF-16 text also has to leave here, as its
    // two-byte characters would hide the declaration from a byte search.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return DecodePlainText(bytes);
    const QByteArray charset = DeclaredCharset(bytes);
    return charset.isEmpty() ? DecodeUtf8OrGuessed(bytes) : DecodeIn(bytes, charset);
}

QString EditorHtmlOfHtml(const QString& text, ResourceLoader& loader, PictureSet& pictures,
                         const StyleContext& context) {
    StyleSheets sheets;
    // White space may come before the XML declaration. The flag changes how the parser reads style
    // and script text.
    const bool xml = text.left(200).trimmed().startsWith(QLatin1String("<?xml"));
    EditorHtmlOptions options;
    options.context = context;
    const QString body = EditorHtmlOf({text, xml, QString(), QStringLiteral("the page")}, loader, pictures, sheets,
                                      QStringLiteral("body"), options);
    // Qt's own HTML (a Markdown page's) keeps the mark that tells its reader so.
    const bool qt = text.left(1000).contains(QLatin1String("<meta name=\"qrichtext\" content=\"1\""));
    return (qt ? QStringLiteral("<html><head><meta name=\"qrichtext\" content=\"1\" /></head>")
               : QStringLiteral("<html>")) +
           body + QStringLiteral("</html>");
}

QString EditorHtmlOfMarkdown(const QString& text, ResourceLoader& loader, PictureSet& pictures,
                             const StyleContext& context) {
    return EditorHtmlOfHtml(MarkdownAsHtml(text), loader, pictures, context);
}

namespace {

// The page as editor HTML, with the resources of its folder, into the document.
void ReadPage(const QString& text, QTextDocument& document, const QString& folder, const FileOpener& opener,
              const StyleContext& context,
              QString (*editorHtml)(const QString&, ResourceLoader&, PictureSet&, const StyleContext&)) {
    ResourceLoader loader = ResourceLoader::InFolder(folder, opener);
    PictureSet pictures;
    pictures.SetPage(QSize(context.pageWidth, context.pageHeight));
    // The lambda holds the loader by reference, so the loader has to stay alive while the pictures
    // may still ask for data, through SetEditorHtml below.
    pictures.SetReferenceReader(
        [&](const QString& key, const QString& reference) { return loader.Load(key, reference); });
    const QString html = editorHtml(text, loader, pictures, context);
    SetEditorHtml(document, html, pictures);
}

}  // namespace

void ReadHtml(const QByteArray& bytes, QTextDocument& document, const QString& folder, const QString& encoding,
              const FileOpener& opener, const StyleContext& context) {
    ReadPage(encoding.isEmpty() ? DecodeMarkup(bytes) : DecodeWithEncoding(bytes, encoding), document, folder, opener,
             context, EditorHtmlOfHtml);
}

void ReadMarkdown(const QByteArray& bytes, QTextDocument& document, const QString& folder, const QString& encoding,
                  const FileOpener& opener, const StyleContext& context) {
    // Markdown has no charset declaration of its own, so a charset named in its text must not
    // decide the decoding.
    ReadPage(encoding.isEmpty() ? DecodePlainText(bytes) : DecodeWithEncoding(bytes, encoding), document, folder,
             opener, context, EditorHtmlOfMarkdown);
}

}  // namespace app
