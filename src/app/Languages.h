// The two languages: Russian (the windows' own captions, the messages
// translated) and English (the messages' own texts, the captions translated).
#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

#include <memory>
#include <vector>

namespace app {

// "en" under an English locale, "ru" under any other: Russian is the
// program's own language.
QString SystemLanguage(const QLocale& locale = QLocale::system());

// Pagelux's translation (built into the program) and Qt's own for its
// dialogs and buttons, installed while this object lives.
class Translations {
public:
    explicit Translations(const QString& language);
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;
    bool Loaded() const { return loaded_; }

private:
    std::vector<std::unique_ptr<QTranslator>> translators_;
    bool loaded_ = false;
};

}  // namespace app
