/*
 * Draws the held image unscaled from the top left corner over white.
 */
#include "PageView.h"

#include <QPainter>

TPageView::TPageView(QWidget* parent) : QWidget(parent) {
    setObjectName("PageView1");
    // Qt erases nothing beforehand, so paintEvent must fill the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
}

void TPageView::SetPage(const QImage& page) {
    page_ = page.copy();
    update();
}

void TPageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, page_);
}
