// Shows the page being written while the editor is hidden, so the editor's
// own document is never laid out again at the page width.
#pragma once

#include <QImage>
#include <QWidget>

class TPageView : public QWidget {
    Q_OBJECT
public:
    explicit TPageView(QWidget* parent = nullptr);
    void SetPage(const QImage& page);  // copied: the engine draws over its image
    const QImage& Page() const { return page_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage page_;
};
