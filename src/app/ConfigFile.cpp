/*
 * Reads a text file as a list of lines, writes such a list back, and converts strict decimal text
 * to an int. File errors leave as platform exceptions with the path and an errno value, so callers
 * get no partial list. Reading takes LF, CR or CRLF, while writing gives UTF-8 with CRLF, so
 * rewriting a file can change its bytes without changing its lines.
 */
#include "ConfigFile.h"

#include "TextDecoding.h"
#include "platform/Exceptions.h"

#include <QSaveFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

namespace app {

QStringList ReadConfigLines(const QString& path) {
    const QByteArray name = path.toLocal8Bit();
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(name.constData(), "rb"), std::fclose);
    if (!file) throw platform::OpenFileError(path.toStdString(), errno);
    QByteArray bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) bytes.append(buffer, qsizetype(n));
    // fread gives 0 both at the end and on an error; ferror tells them apart.
    if (std::ferror(file.get())) throw platform::OpenFileError(path.toStdString(), errno);

    QStringList lines;
    qsizetype start = 0;
    // A final line end adds no empty line: "a", CRLF, CRLF, "b", CRLF gives three lines, the
    // middle one empty.
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        lines.append(DecodeUtf8OrCp1251(bytes.mid(start, end - start)));
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

void WriteConfigLines(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";
    QSaveFile file(path);
    // Cleared so that an older failure's errno is not reported as this one's.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int error = errno != 0 ? errno : EACCES;
        throw platform::CreateFileError(path.toStdString(), error);
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const int error = errno != 0 ? errno : EIO;
        throw platform::CreateFileError(path.toStdString(), error);
    }
}

int StrToInt(const QString& text) {
    bool ok = false;
    qsizetype i = 0;
    const QString digits = text;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) ++i;
    bool any = i < digits.size();
    // isDigit also accepts other scripts' digits, hence the ASCII test. 2147483648 passes here and
    // is refused by the range check.
    for (qsizetype j = i; j < digits.size(); ++j) any = any && digits[j].isDigit() && digits[j].unicode() < 128;
    const qlonglong value = any ? digits.toLongLong(&ok) : 0;
    if (!any || !ok || value < INT_MIN || value > INT_MAX)
        throw platform::EConvertError("'" + text.toStdString() + "' is not a valid integer value");
    return int(value);
}

}  // namespace app
