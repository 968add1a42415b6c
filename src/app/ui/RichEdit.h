// The editor. Besides ordinary editing it has a page layout for captures:
// only whole lines are drawn, no caret, and a page-down step that makes the
// first line not yet drawn the top line, so no line is ever cut between two
// pages.
#pragma once

#include <QTextEdit>

#include <functional>

class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget* parent = nullptr);

    // The background of the whole control (the pages' background).
    QColor Color() const;
    void SetColor(const QColor& color);

    void SetPageLayout(bool on);
    bool PageLayout() const { return pageLayout_; }

    // The vertical scroll bar's page-down: in the page layout the line step
    // above; otherwise the scroll bar's own page step. Acts also while the
    // scroll bar is hidden. At the end of the text nothing moves.
    void PageDown();

    // Lines of the document in document coordinates, top and bottom, from
    // the block that holds the height `from` on; the walk stops when visit
    // returns false.
    struct LineSpan {
        qreal top, bottom;
    };
    void ForEachLine(qreal from, const std::function<bool(const LineSpan&)>& visit) const;

signals:
    void FilesDropped(const QStringList& paths);

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void ApplyPageMargin();
    bool pageLayout_ = false;
};
