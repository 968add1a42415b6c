// Texts made in an 8-bit code page, for the tests of the code page guess
// (the program itself only reads them).
#pragma once

#include <QByteArray>
#include <QString>

#include <iconv.h>

#include <vector>

namespace test_documents {

// The text in the code page ("CP1251", "KOI8-R", "CP866") through iconv;
// characters it has not become '?'.
inline QByteArray EncodeCodePage(const QString& text, const char* codePage) {
    const QByteArray utf8 = text.toUtf8();
    const iconv_t cd = iconv_open(codePage, "UTF-8");
    if (cd == iconv_t(-1)) return QByteArray();
    std::vector<char> out(size_t(utf8.size()) * 4 + 16);
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size()), outLeft = out.size();
    char* to = out.data();
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &to, &outLeft) == size_t(-1)) {
        if (outLeft == 0) break;
        ++in, --inLeft;  // a character the code page has not
        *to++ = '?', --outLeft;
    }
    iconv_close(cd);
    return QByteArray(out.data(), qsizetype(out.size() - outLeft));
}

}  // namespace test_documents
