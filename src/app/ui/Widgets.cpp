/*
 * Builds the two windows' custom widgets out of plain Qt classes: constructors set object names,
 * sizes and child widgets, and the children's parents delete them. In the colour selector, the
 * menu entry, the swatches and the colour dialog all end in Select, which stores the colour,
 * redraws the button's picture and then emits SelectColor. The dock's mouse handlers share a drag
 * offset, used when the window system does not take over the move. The folder field wraps a line
 * edit and a button that fills it from a directory dialog.
 */
#include "Widgets.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWidgetAction>
#include <QWindow>

#include <climits>

QIcon ThemeIcon(const QString& name) { return QIcon::fromTheme(name, QIcon(":/icons/" + name + ".png")); }

// ---- dock -------------------------------------------------------------------------

TAdvDockPanel::TAdvDockPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("AdvDockPanel1");
    setFixedHeight(41);
    setAutoFillBackground(true);
}

void TAdvDockPanel::paintEvent(QPaintEvent*) {
    // A light blue gradient in the manner of the Office 2007 look.
    QPainter painter(this);
    // Runs from the top edge to the current height, so the gradient spans the whole dock whatever
    // its height.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(227, 239, 255));
    gradient.setColorAt(1, QColor(175, 210, 255));
    painter.fillRect(rect(), gradient);
}

// The window system is asked to do the move first. The window is moved by hand when there is no
// native handle yet or the platform refuses startSystemMove.
void TAdvDockPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (QWindow* handle = window()->windowHandle(); handle != nullptr && handle->startSystemMove()) return;
    dragging_ = true;
    // The cursor's distance from the frame's corner stays constant during the drag: pressed at
    // (500, 300) with the frame at (420, 290) it is (80, 10), so a cursor at (510, 300) puts the
    // window at (430, 290).
    dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void TAdvDockPanel::mouseMoveEvent(QMouseEvent* event) {
    // The held button is tested as well, because dragging_ is not cleared on release.
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        window()->move(event->globalPosition().toPoint() - dragOffset_);
}

// ---- buttons ----------------------------------------------------------------------

TAdvGlowButton::TAdvGlowButton(const QString& name, const QIcon& icon, const QString& tip, QWidget* parent)
    : QToolButton(parent) {
    setObjectName(name);
    setIcon(icon);
    setToolTip(tip);
    setFixedSize(23, 22);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// ---- colour selector --------------------------------------------------------------

TAdvOfficeColorSelector::TAdvOfficeColorSelector(const QString& name, const QString& iconName, const QString& tip,
                                                 const QColor& automatic, QWidget* parent)
    : QToolButton(parent), iconName_(iconName), selected_(automatic), automatic_(automatic) {
    setObjectName(name);
    setToolTip(tip);
    setFixedSize(22, 22);
    // A click opens the menu at once; the button has no action of its own.
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    menu->addAction(tr("Automatic"), this, [this] { Select(automatic_); });
    auto* grid = new QWidget(menu);
    auto* layout = new QGridLayout(grid);
    layout->setSpacing(2);
    layout->setContentsMargins(4, 4, 4, 4);
    const QColor colors[] = {Qt::black,
                             Qt::white,
                             QColor(128, 128, 128),
                             QColor(192, 192, 192),
                             Qt::red,
                             Qt::darkRed,
                             QColor(255, 165, 0),
                             Qt::yellow,
                             Qt::green,
                             Qt::darkGreen,
                             Qt::cyan,
                             Qt::darkCyan,
                             Qt::blue,
                             Qt::darkBlue,
                             Qt::magenta,
                             Qt::darkMagenta,
                             QColor(255, 255, 204),
                             QColor(204, 255, 204),
                             QColor(204, 229, 255),
                             QColor(255, 204, 229)};
    int i = 0;
    for (const QColor& color : colors) {
        auto* swatch = new QPushButton(grid);
        swatch->setFixedSize(16, 16);
        swatch->setToolTip(color.name());
        swatch->setStyleSheet(QString("background-color: %1; border: 1px solid #808080;").arg(color.name()));
        // A button inside a QWidgetAction does not close the menu by itself. It is closed before
        // Select, so that receivers of SelectColor run without the popup open. The colour is
        // captured by value because the loop's reference ends with its pass.
        connect(swatch, &QPushButton::clicked, this, [this, menu, color] {
            menu->close();
            Select(color);
        });
        // Four to a row: the orange at index 6 lands in row 1, column 2, and the twenty colours
        // fill five rows.
        layout->addWidget(swatch, i / 4, i % 4);
        ++i;
    }
    auto* action = new QWidgetAction(menu);
    // The action takes ownership of the grid.
    action->setDefaultWidget(grid);
    menu->addAction(action);
    menu->addAction(tr("More Colors..."), this, [this] {
        // A cancelled dialog returns an invalid colour, which leaves the choice as it was.
        const QColor color = QColorDialog::getColor(selected_, window(), tr("Colors"));
        if (color.isValid()) Select(color);
    });
    setMenu(menu);
    // Called directly rather than through Select, so construction emits no signal.
    UpdateSwatch();
}

// Reports the colour even when it equals the current one, so choosing the same colour again
// applies it again.
void TAdvOfficeColorSelector::Select(const QColor& color) {
    selected_ = color;
    UpdateSwatch();
    emit SelectColor(color);
}

// The picture of the selector's role with the chosen colour as a bar below.
void TAdvOfficeColorSelector::UpdateSwatch() {
    const QIcon role = ThemeIcon(iconName_);
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap = role.pixmap(size, size);
        // A theme may have only the small picture: draw the big one from it.
        if (pixmap.width() != size) pixmap = pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        {
            // The inner block ends the painter before the pixmap is copied into the icon.
            QPainter painter(&pixmap);
            const int bar = size / 4;
            // At size 16 the bar is 14 x 4 pixels at (1, 12), at size 32 it is 28 x 8 at (2, 24).
            painter.fillRect(QRect(size / 16, size - bar, size - size / 8, bar), selected_);
            painter.setPen(QColor(90, 110, 150));
            // A one-pixel pen draws outside the given width and height by one, hence the two
            // subtractions that keep the outline on the bar's edge.
            painter.drawRect(QRect(size / 16, size - bar, size - size / 8 - 1, bar - 1));
        }
        icon.addPixmap(pixmap);
    }
    setIcon(icon);
}

// ---- fields -----------------------------------------------------------------------

TAdvSpinEdit::TAdvSpinEdit(const QString& name, int step, QWidget* parent) : QSpinBox(parent) {
    setObjectName(name);
    // QSpinBox starts with 0 to 99 and would clamp values outside it.
    setRange(INT_MIN, INT_MAX);
    setSingleStep(step);
    setValue(0);
}

TAdvDirectoryEdit::TAdvDirectoryEdit(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(name + "Edit");
    auto* browse = new QToolButton(this);
    browse->setObjectName(name + "Browse");
    browse->setText("...");
    browse->setFixedWidth(21);
    // Keeps Tab and clicks from moving the focus off the text field, which takes the focus for the
    // whole widget.
    browse->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(edit_);
    layout->addWidget(browse);
    setFocusProxy(edit_);
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(window(), tr("Select Directory"), edit_->text());
        // Cancelling gives an empty string, and the typed folder stays.
        if (!folder.isEmpty()) edit_->setText(folder);
    });
}
