// The two languages: Russian (the windows' own captions) and English (the
// captions translated). Messages come from the message table
// (shared/Messages.h) in the language chosen here.
#pragma once

#include "shared/Messages.h"

#include <QLocale>
#include <QString>
#include <QTranslator>

#include <memory>
#include <vector>

namespace app {

// "en" under an English locale, "ru" under any other: Russian is the
// program's own language.
QString SystemLanguage(const QLocale& locale = QLocale::system());

// The language messages are made in: the one the last Translations object
// chose; English, the messages' own, before any.
messages::Language UserLanguage();

// Pagelux's translation of the captions (built into the program) and Qt's
// own for its dialogs and buttons, installed while this object lives, and
// the language of the messages.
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
