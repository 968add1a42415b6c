// The editor: rich text, a background colour of its own, and files dropped
// on it opened rather than pasted. Pages are made from a copy of its
// document, never from the widget.
#pragma once

#include <QTextEdit>

class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget* parent = nullptr);

    // The background of the whole control (the pages' background).
    QColor Color() const;
    void SetColor(const QColor& color);

signals:
    void FilesDropped(const QStringList& paths);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
