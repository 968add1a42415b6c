// Which reader a file goes to: by its first bytes where they tell, else by
// its name.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace app {

enum class FileKind { PlainText, Rtf, Fb2, Fb2Zip, Epub, Html, Markdown };

// Signatures first (RTF, a zip archive, an FB2 root, an HTML page), then the
// extension (.fb2, .fb2.zip, .zip, .epub, .html, .htm, .xhtml, .md,
// .markdown); everything else is plain text.
FileKind DetectFileKind(const QString& fileName, const QByteArray& bytes);

// The readers' file name patterns ("*.txt", "*.fb2.zip", ...), for the open
// dialog and for what a drop accepts.
QStringList DocumentNamePatterns();

// True when the name ends in one of the patterns, any case.
bool IsDocumentFileName(const QString& fileName);

}  // namespace app
