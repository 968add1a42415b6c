// A book's notes, gathered where its chapter ends as a reader shows them:
// in a smaller size, each under its number, after a short rule; never where
// the book's body merely holds them, and no page per note. The FB2 reader
// gives its notes this form; for (X)HTML, FindNotes tells which elements of
// a document are its notes.
#pragma once

#include "MarkupTree.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace app {

// The notes of one document.
struct DocumentNotes {
    struct Note {
        int node;        // the note's element
        QString number;  // the text its reference shows ("1"), else its place among the notes
    };
    std::vector<Note> notes;  // in document order
    // What the body does not show: the notes, the containers that hold
    // them (pandoc's <section class="footnotes">, its rule and list), and
    // the links inside a note back to its reference.
    QSet<int> hidden;
};

// Notes are elements whose epub:type is footnote, endnote, rearnote or
// note, or whose role is doc-footnote or doc-endnote, and the items of a
// notes container (epub:type footnotes, endnotes or rearnotes; role
// doc-footnotes or doc-endnotes; class footnotes; id footnotes). A
// reference is an <a> whose epub:type is noteref or role doc-noteref.
DocumentNotes FindNotes(const MarkupTree& tree);

// A note's number, above its text.
QString NoteNumberHtml(const QString& number);
// The notes of a chapter (each the editor HTML of one note) as the block
// that follows it.
QString NotesHtml(const QStringList& notes);

}  // namespace app
