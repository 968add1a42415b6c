// Qt stand-ins for the tool bar dock, the picture buttons, the colour
// pickers, the spin fields and the folder field of the two windows.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>

class QIcon;

// A picture from the desktop's icon theme under its freedesktop name, or our
// own drawing of it (the resource :/icons/NAME.png) where the theme has none.
QIcon ThemeIcon(const QString& name);

// The dock across the top of the main window. Dragging its empty part moves
// the window, which has no caption bar of its own at start-up.
class TAdvDockPanel : public QWidget {
    Q_OBJECT
public:
    explicit TAdvDockPanel(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint dragOffset_;
    bool dragging_ = false;
};

// A picture button of 23 x 22 pixels; a toggle button when checkable.
class TAdvGlowButton : public QToolButton {
    Q_OBJECT
public:
    TAdvGlowButton(const QString& name, const QIcon& icon, const QString& tip, QWidget* parent = nullptr);
};

// A colour picker: a palette of colours, "Automatic", and a custom colour.
// Its picture is the icon theme's `iconName` with the chosen colour below.
class TAdvOfficeColorSelector : public QToolButton {
    Q_OBJECT
public:
    TAdvOfficeColorSelector(const QString& name, const QString& iconName, const QString& tip, const QColor& automatic,
                            QWidget* parent = nullptr);
    QColor SelectedColor() const { return selected_; }
    // Chooses a colour as the menu does, and reports it.
    void Select(const QColor& color);
    QColor AutomaticColor() const { return automatic_; }

signals:
    void SelectColor(const QColor& color);

private:
    void UpdateSwatch();
    QString iconName_;
    QColor selected_;
    QColor automatic_;
};

// A whole-number field with arrows and no bounds.
class TAdvSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    TAdvSpinEdit(const QString& name, int step, QWidget* parent = nullptr);
};

// A folder, typed or chosen with the browse button.
class TAdvDirectoryEdit : public QWidget {
    Q_OBJECT
public:
    explicit TAdvDirectoryEdit(const QString& name, QWidget* parent = nullptr);
    QString Text() const { return edit_->text(); }
    void SetText(const QString& text) { edit_->setText(text); }
    QLineEdit* Edit() const { return edit_; }

private:
    QLineEdit* edit_;
};
