/*
 * Turns a warning and its subject into a table message and passes warnings to one process-wide
 * sink. Warn gives a set sink the bare warning and subject, and builds the English text only when
 * there is none. WarningMessage wraps the warning's own message in a WarningLine, which
 * WarningText opens again.
 */
#include "DocumentWarnings.h"

#include <cstdio>

namespace app {

namespace {

// Built on first use, so a warning given during static initialization finds a constructed, empty
// sink.
WarningSink& Sink() {
    static WarningSink sink;
    return sink;
}

}  // namespace

platform::TMessage WarningMessage(Warning warning, const QString& subject) {
    using messages::Id;
    const Id id = [&] {
        switch (warning) {
            case Warning::ResourceOutsideBook: return Id::ResourceOutsideBook;
            case Warning::ResourceMissing: return Id::ResourceMissing;
            case Warning::ResourceNotRegular: return Id::ResourceNotRegular;
            case Warning::ResourceTooLarge: return Id::ResourceTooLarge;
            case Warning::BookResourcesTooLarge: return Id::BookResourcesTooLarge;
            case Warning::BookPicturesTooLarge: return Id::BookPicturesTooLarge;
            case Warning::BookStylesTooLarge: return Id::BookStylesTooLarge;
            case Warning::ResourceUnreadable: return Id::ResourceUnreadable;
            case Warning::ResourceChanged: return Id::ResourceChanged;
            case Warning::PictureNotShown: return Id::PictureNotShown;
            case Warning::NoWebpReader: return Id::NoWebpReader;
            case Warning::PictureUndecodable: return Id::PictureUndecodable;
            case Warning::PictureTooLarge: return Id::PictureTooLarge;
            case Warning::SpineItemNotShown: return Id::SpineItemNotShown;
            case Warning::FontNotUsable: return Id::FontNotUsable;
            // Leaves the switch because its message depends on the subject: an empty one means the
            // whole document (DocumentFlattened), a name gives StructureFlattened.
            case Warning::StructureFlattened: break;
        }
        return subject.isEmpty() ? Id::DocumentFlattened : Id::StructureFlattened;
    }();
    return messages::Message(Id::WarningLine, {messages::Message(id, {subject.toStdString()})});
}

QString WarningText(Warning warning, const QString& subject) {
    // The first argument is the inner message, so WarningText depends on WarningMessage keeping it
    // there.
    return QString::fromStdString(
        messages::Text(WarningMessage(warning, subject).Args.front(), messages::Language::English));
}

void Warn(Warning warning, const QString& subject) {
    if (Sink()) {
        Sink()(warning, subject);
        return;
    }
    std::fprintf(stderr, "pagelux: %s\n",
                 messages::Text(WarningMessage(warning, subject), messages::Language::English).c_str());
}

WarningSink SetWarningSink(WarningSink sink) {
    // A moved-from function has no specified content, so Sink() is assigned right after. Passing
    // the returned sink back in restores the earlier state.
    WarningSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}

}  // namespace app
