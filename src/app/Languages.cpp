/*
 * Chooses between English and Russian for messages, the default locale and the Qt translators. The
 * message language is one variable for the whole process, set when a Translations object is built
 * and read through UserLanguage().
 */
#include "Languages.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace app {

namespace {

messages::Language language = messages::Language::English;

}  // namespace

messages::Language UserLanguage() { return language; }

QString SystemLanguage(const QLocale& locale) {
    const QStringList languages = locale.uiLanguages();
    const QString first = languages.isEmpty() ? locale.name() : languages.front();
    return first.startsWith("en") ? "en" : "ru";
}

Translations::Translations(const QString& language) {
    // The app:: is needed, since the parameter hides the variable of the same name. Anything but
    // "en" means Russian.
    app::language = language == "en" ? messages::Language::English : messages::Language::Russian;
    QLocale::setDefault(QLocale(language == "en" ? QLocale::English : QLocale::Russian));
    auto install = [this](const QString& name, const QString& folder) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(name, folder)) return false;
        QCoreApplication::installTranslator(translator.get());
        translators_.push_back(std::move(translator));
        return true;
    };
    // loaded_ speaks for the captions alone; a missing Qt translation does not clear it.
    loaded_ = install("pagelux_" + language, ":/i18n");
    // Qt's own texts (file dialogs, the buttons of message boxes); English is
    // Qt's source language.
    if (language != "en") install("qtbase_" + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

Translations::~Translations() {
    // Taken out while the translators still exist; translators_ frees them after this body.
    for (const auto& translator : translators_) QCoreApplication::removeTranslator(translator.get());
}

}  // namespace app
