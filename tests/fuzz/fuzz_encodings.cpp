// Plain text: byte order marks, UTF-8 or the Cyrillic code page guessed from
// the letters, or the encoding the last byte names. The guess must always be
// one of the three code pages, and decoding never fails.
#include "documents/Encodings.h"
#include "documents/TextDecoding.h"
#include "platform/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size - 1));
    const char* guess = app::GuessCyrillicCodePage(bytes);
    if (std::strcmp(guess, "CP1251") != 0 && std::strcmp(guess, "KOI8-R") != 0 && std::strcmp(guess, "CP866") != 0)
        std::abort();
    const QString text = app::DecodePlainText(bytes);
    if (text.contains(QChar('\r'))) std::abort();  // every line end is '\n'
    const QStringList encodings = app::KnownEncodings();
    (void)app::DecodeWithEncoding(bytes, encodings[data[size - 1] % encodings.size()]);
    (void)app::RussianLetterScore(text);
    return 0;
}
