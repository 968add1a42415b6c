/*
 * Edits the conversion settings on two pages of one window, stores them in two files and asks for
 * conversions by signal. Convert calls Apply, which writes config.ini, fills the shared
 * ConversionSettings and builds a request that ApplyPreferences completes from the second page;
 * Convert then settles the first page number and emits the request. Progress comes back through
 * the Show... methods, with SetConverting switching the buttons. The fields stand for the saved
 * file only after LoadConfig, which loaded_ records.
 */
#include "SettingsWindow.h"

#include "Application.h"
#include "ConfigFile.h"
#include "Preferences.h"
#include "pages/ConversionSettings.h"
#include "pages/PageOptions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

TForm2* Form2 = nullptr;  // set where the window is made

namespace {

constexpr int kSizeFieldWidth = 70;
// The design's 346 pixels and a row for the next page number.
constexpr int kWindowHeight = 378;

// Without a width the widget takes the size its text needs, and the height argument is ignored.
template <typename T>
T* Place(T* widget, const QString& name, int left, int top, int width = 0, int height = 0) {
    widget->setObjectName(name);
    if (width > 0)
        widget->setGeometry(left, top, width, height);
    else {
        widget->move(left, top);
        widget->adjustSize();
    }
    return widget;
}

}  // namespace

QString TForm2::DefaultConfigPath() {
    return app::ChooseConfigPath(QCoreApplication::applicationDirPath(), app::UserConfigFolder());
}

TForm2::TForm2(const QString& configPath, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), configPath_(configPath) {
    setObjectName("Form2");
    setWindowTitle(tr("Настройки"));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFixedSize(272, 346);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(197, 210, 223));
    setPalette(p);
    // Set before the children are made: they inherit this font, and Place measures their captions
    // with it.
    QFont font("Tahoma");
    font.setPixelSize(11);
    setFont(font);

    auto label = [this](const QString& text) { return new QLabel(text, this); };
    Label1 = Place(label(tr("Размер изображений: ")), "Label1", 16, 16);
    RadioButton1 = Place(new QRadioButton(tr("240 x 320 (полный экран телефона)"), this), "RadioButton1", 16, 48);
    RadioButton2 = Place(new QRadioButton(tr("226 x 218 (окно просмотра Image Viewer)"), this), "RadioButton2", 16, 72);
    RadioButton3 = Place(new QRadioButton(tr("Другой"), this), "RadioButton3", 16, 96);
    // The size fields hold five digits and more beside their arrows.
    AdvSpinEdit1 = Place(new TAdvSpinEdit("AdvSpinEdit1", 1, this), "AdvSpinEdit1", 0, 95, kSizeFieldWidth, 22);
    // The left of 0 is provisional here, as for the other widgets of the size and speed rows;
    // FitTexts moves them once the caption widths are known.
    Label3 = Place(label(tr("х")), "Label3", 0, 96);
    AdvSpinEdit2 = Place(new TAdvSpinEdit("AdvSpinEdit2", 1, this), "AdvSpinEdit2", 0, 95, kSizeFieldWidth, 22);
    Label4 = Place(label(tr("Имя серии снимков:")), "Label4", 16, 136);
    Edit1 = Place(new QLineEdit(this), "Edit1", 16, 160, 241, 21);
    Label2 = Place(label(tr("Папка сохранения:")), "Label2", 16, 192);
    AdvDirectoryEdit1 = Place(new TAdvDirectoryEdit("AdvDirectoryEdit1", this), "AdvDirectoryEdit1", 16, 216, 241, 21);
    Label5 = Place(label(tr("Скорость:")), "Label5", 16, 248);
    Label6 = Place(label(tr("1 стр. за ")), "Label6", 16, 272);
    AdvSpinEdit3 = Place(new TAdvSpinEdit("AdvSpinEdit3", 100, this), "AdvSpinEdit3", 0, 271, kSizeFieldWidth, 22);
    Label7 = Place(label(tr("мсек.")), "Label7", 0, 272);
    AdvGlowButton2 = Place(new QPushButton(tr("Применить"), this), "AdvGlowButton2", 39, 304, 98, 25);
    AdvGlowButton1 = Place(new QPushButton(tr("Преобразовать"), this), "AdvGlowButton1", 144, 304, 113, 25);
    // Beside the speed, the one free place in the fixed-size window.
    AdvGlowButton3 = Place(new QPushButton(tr("Остановить"), this), "AdvGlowButton3", 176, 268, 81, 25);
    AdvGlowButton3->setEnabled(false);
    AdvProgressBar1 = Place(new QProgressBar(this), "AdvProgressBar1", 96, 249, 161, 14);
    AdvProgressBar1->setTextVisible(false);
    AdvProgressBar1->hide();
    // Needs the widgets of both rows, the progress bar and the two edit fields to exist, and must
    // come before BuildSecondPage, which takes the window's final width for its panel.
    FitTexts();
    AdvGlowButton2->setCheckable(true);
    AdvGlowButton1->setCheckable(true);
    // Never shown: it holds the lines of config.ini between the file and the fields, for
    // LoadConfig and Apply.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->hide();
    Memo1->setPlainText("[config]");
    LabelPages = Place(new QLabel(this), "LabelPages", 16, 331, 241, 14);
    RadioButton1->setChecked(true);
    BuildSecondPage();

    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, RadioButton3);
    setTabOrder(RadioButton3, AdvDirectoryEdit1->Edit());
    setTabOrder(AdvDirectoryEdit1->Edit(), AdvSpinEdit1);
    setTabOrder(AdvSpinEdit1, AdvSpinEdit2);
    setTabOrder(AdvSpinEdit2, Edit1);
    setTabOrder(Edit1, AdvGlowButton2);
    setTabOrder(AdvGlowButton2, AdvGlowButton1);
    setTabOrder(AdvGlowButton1, AdvSpinEdit3);
    setTabOrder(AdvSpinEdit3, AdvGlowButton3);

    // The next page file's number, and the way back to 1600, under the count.
    LabelNext = Place(new QLabel(this), "LabelNext", 16, 353, 130, 14);
    AdvGlowButton5 = Place(new QPushButton(tr("Начать с %1").arg(kFirstPageNumber), this), "AdvGlowButton5", 0, 348);
    // Right-aligned with a margin of 15. In a window 272 wide a button of 113 starts at 272 - 15 -
    // 113 = 144, and the label beside it gets 144 - 6 - 16 = 122 pixels.
    AdvGlowButton5->setGeometry(width() - 15 - std::max(113, AdvGlowButton5->sizeHint().width()), 348,
                                std::max(113, AdvGlowButton5->sizeHint().width()), 23);
    LabelNext->resize(AdvGlowButton5->x() - 6 - LabelNext->x(), LabelNext->height());
    setFixedSize(width(), kWindowHeight);
    connect(AdvGlowButton5, &QPushButton::clicked, this, app::Guarded(this, &TForm2::AdvGlowButton5Click));
    // Only now do both the label and the button it updates exist.
    ShowNextPageNumber();

    // Closing the main window ends the program, whether this one is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(AdvGlowButton3, &QPushButton::clicked, this, app::Guarded(this, &TForm2::AdvGlowButton3Click));

    connect(AdvGlowButton2, &QPushButton::clicked, this, app::Guarded(this, &TForm2::AdvGlowButton2Click));
    connect(AdvGlowButton1, &QPushButton::clicked, this, app::Guarded(this, &TForm2::AdvGlowButton1Click));
}

// The size and speed rows follow their captions, whose length depends on the
// language and the font; the window grows to the widest row, never below its
// own 272 pixels.
void TForm2::FitTexts() {
    // The field starts at 80 unless the caption is longer: one 50 wide would end at 16 + 50 + 2 =
    // 68, so 80 holds, while one 90 wide pushes the field to 108. Each later widget is placed from
    // the one before it, so the order of these moves matters.
    AdvSpinEdit1->move(std::max(80, RadioButton3->x() + RadioButton3->width() + 2), 95);
    Label3->move(AdvSpinEdit1->geometry().right() + 6, 96);
    AdvSpinEdit2->move(Label3->geometry().right() + 6, 95);
    AdvSpinEdit3->move(std::max(72, Label6->x() + Label6->width() + 2), 271);
    Label7->move(AdvSpinEdit3->geometry().right() + 8, 272);
    AdvGlowButton3->setGeometry(Label7->geometry().right() + 10, 268, std::max(81, AdvGlowButton3->sizeHint().width()),
                                25);
    // 257 is the right edge of the contents in the 272 pixel window, leaving a margin of 15. A row
    // ending at 300 makes the window 315 wide.
    int right = 257;
    for (QWidget* widget : {static_cast<QWidget*>(RadioButton1), static_cast<QWidget*>(RadioButton2),
                            static_cast<QWidget*>(AdvSpinEdit2), static_cast<QWidget*>(AdvGlowButton3)})
        right = std::max(right, widget->geometry().right() + 1);
    setFixedSize(std::max(272, right + 15), kWindowHeight);
    AdvProgressBar1->resize(width() - 15 - AdvProgressBar1->x(), AdvProgressBar1->height());
    // The name and folder fields keep their margins in a wider window.
    Edit1->resize(width() - 31, Edit1->height());
    // The margins are 16 on the left and 15 on the right, together 31, which gives 241 at the
    // width of 272.
    AdvDirectoryEdit1->resize(width() - 31, AdvDirectoryEdit1->height());
}

// The second page is an opaque panel laid over the upper 244 pixels of the first. The speed row,
// the buttons and the page counts lie below it and stay in view on both pages.
void TForm2::BuildSecondPage() {
    Panel1 = Place(new QWidget(this), "Panel1", 0, 0, width(), 244);
    Panel1->setAutoFillBackground(true);
    Panel1->hide();
    auto label = [this](const QString& text) { return new QLabel(text, Panel1); };
    Place(label(tr("Дополнительно:")), "Label8", 16, 16);
    Place(label(tr("Устройство:")), "Label9", 16, 48);
    ComboBox1 = Place(new QComboBox(Panel1), "ComboBox1", 104, 45, 153, 22);
    ComboBox1->addItem(tr("Не выбрано"));
    // The item data holds the bare name, which DeviceSizeNamed and findData look up; the visible
    // text has the measurements added and would not match.
    for (const DeviceSize& size : DeviceSizes())
        ComboBox1->addItem(QString::fromStdString(size.Name) + QString(" (%1 x %2)").arg(size.Width).arg(size.Height),
                           QString::fromStdString(size.Name));
    Place(label(tr("Палитра:")), "Label10", 16, 76);
    ComboBox2 = Place(new QComboBox(Panel1), "ComboBox2", 104, 73, 153, 22);
    // The order must follow the values of PagePalette, because ShowPreferences and
    // ApplyPreferences convert between index and palette by a plain cast.
    for (const char* name :
         {QT_TR_NOOP("216 цветов"), QT_TR_NOOP("256 оттенков серого"), QT_TR_NOOP("16 оттенков серого"),
          QT_TR_NOOP("4 оттенка серого"), QT_TR_NOOP("Чёрно-белая")})
        ComboBox2->addItem(tr(name));
    Place(label(tr("Поля:")), "Label11", 16, 104);
    SpinBox1 = Place(new QSpinBox(Panel1), "SpinBox1", 104, 101, 57, 22);
    SpinBox1->setRange(0, 32767);
    Place(label(tr("пикс.")), "Label12", 168, 104);
    Place(label(tr("Интервал:")), "Label13", 16, 132);
    SpinBox2 = Place(new QSpinBox(Panel1), "SpinBox2", 104, 129, 57, 22);
    SpinBox2->setRange(kMinSpacing, kMaxSpacing);
    SpinBox2->setSingleStep(10);
    SpinBox2->setValue(100);
    Place(label("%"), "Label14", 168, 132);
    Place(label(tr("Шрифт:")), "Label15", 16, 160);
    // One below the smallest size stands for the page's own size (0).
    SpinBox3 = Place(new QSpinBox(Panel1), "SpinBox3", 104, 157, 128, 22);
    SpinBox3->setRange(kMinFontSize - 1, kMaxFontSize);
    SpinBox3->setSpecialValueText(tr("как у страницы"));
    SpinBox3->setToolTip(tr("Body text size in points; the lowest value keeps the page's own size"));
    Place(label(tr("пт")), "Label16", 238, 160);
    CheckBox1 = Place(new QCheckBox(tr("Чёткий текст без сглаживания"), Panel1), "CheckBox1", 16, 184, 241, 17);
    CheckBox2 = Place(new QCheckBox(tr("Переносы слов"), Panel1), "CheckBox2", 16, 204, 241, 17);
    CheckBox3 = Place(new QCheckBox(tr("Книга CBZ из страниц"), Panel1), "CheckBox3", 16, 224, 241, 17);
    // A child of the window, not of the panel, and raised above it: hidden with the panel, it
    // could not be used to switch pages.
    AdvGlowButton4 = Place(new QPushButton(tr("Дополнительно"), this), "AdvGlowButton4", 150, 12, 107, 22);
    AdvGlowButton4->setCheckable(true);
    AdvGlowButton4->raise();
    connect(AdvGlowButton4, &QPushButton::toggled, this, &TForm2::AdvGlowButton4Click);
    // activated comes only from the user's choice, so ShowPreferences can set the index without
    // running ComboBox1Change.
    connect(ComboBox1, &QComboBox::activated, this, &TForm2::ComboBox1Change);
}

void TForm2::ShowSecondPage(bool shown) {
    Panel1->setVisible(shown);
    AdvGlowButton4->setText(shown ? tr("Основные") : tr("Дополнительно"));
}

// Copies a device's size into the custom size fields and selects them, since Apply reads the
// fields only while RadioButton3 is checked. An entry without a known size changes nothing.
void TForm2::ChooseDeviceSize(int index) {
    const std::optional<DeviceSize> size = DeviceSizeNamed(ComboBox1->itemData(index).toString().toStdString());
    if (!size) return;
    RadioButton3->setChecked(true);
    AdvSpinEdit1->setValue(size->Width);
    AdvSpinEdit2->setValue(size->Height);
}

// The device size shows as chosen only while the custom size still is that size.
void TForm2::ShowPreferences() {
    const TPagePreferences p = ::LoadPreferences();
    ComboBox2->setCurrentIndex(int(p.Page.Palette));
    SpinBox1->setValue(p.Page.Margin);
    SpinBox2->setValue(p.Page.Spacing);
    CheckBox1->setChecked(p.Page.Crisp);
    CheckBox2->setChecked(p.Page.Hyphenate);
    CheckBox3->setChecked(p.WriteBook);
    SpinBox3->setValue(p.Page.FontSize == 0 ? SpinBox3->minimum() : p.Page.FontSize);
    const std::optional<DeviceSize> size = DeviceSizeNamed(p.SizeName.toStdString());
    // Compares with the size fields, so they must be filled before this runs; LoadConfig sees to
    // that.
    const bool same = size && RadioButton3->isChecked() && AdvSpinEdit1->value() == size->Width &&
                      AdvSpinEdit2->value() == size->Height;
    // findData gives -1 for a name not in the list, which the max turns into the first entry, no
    // device.
    ComboBox1->setCurrentIndex(same ? std::max(0, ComboBox1->findData(p.SizeName)) : 0);
}

// Reads the second page back, the reverse of ShowPreferences, and saves it before the request is
// filled.
void TForm2::ApplyPreferences(ConversionRequest& request) {
    TPagePreferences p;
    // An index of -1, nothing selected, becomes 0, so the cast stays within the palettes listed.
    p.Page.Palette = PagePalette(std::clamp(ComboBox2->currentIndex(), 0, int(PaletteNames().size()) - 1));
    p.Page.Margin = SpinBox1->value();
    p.Page.Spacing = SpinBox2->value();
    p.Page.Crisp = CheckBox1->isChecked();
    p.Page.Hyphenate = CheckBox2->isChecked();
    p.WriteBook = CheckBox3->isChecked();
    // The lowest spin box value stands for 0, the page's own size, and must not be saved as a real
    // font size.
    p.Page.FontSize = SpinBox3->value() == SpinBox3->minimum() ? 0 : SpinBox3->value();
    const std::optional<DeviceSize> size = DeviceSizeNamed(ComboBox1->currentData().toString().toStdString());
    // The name is kept only while the custom fields still hold the device's size; after an edit by
    // hand SizeName stays empty.
    if (size && RadioButton3->isChecked() && AdvSpinEdit1->value() == size->Width &&
        AdvSpinEdit2->value() == size->Height)
        p.SizeName = QString::fromStdString(size->Name);
    SavePreferences(p);
    request.Options = p.Page;
    request.WriteBook = p.WriteBook;
}

void TForm2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored; they
    // must not run FormShow again over unsaved edits.
    if (event->spontaneous()) return;
    // Only the first showing centres the window, so later ones leave it where the user put it. On
    // a 1920 x 1080 screen at the origin, a window of 272 x 378 goes to 959 - 136 = 823 and 539 -
    // 189 = 350.
    if (!centred_) {
        centred_ = true;
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    app::RunHandler([this] { FormShow(); });
    ShowNextPageNumber();
}

// Esc reaches the window only when no drop-down, popup or field took it, as
// in Qt's dialogs.
void TForm2::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        EscapePressed();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Gives the page size without needing the window to have been shown. Before LoadConfig the fields
// hold only defaults, so config.ini is read directly; if it gives no size, the defaults decide,
// which means 240 x 320.
QSize TForm2::ChosenPageSize() const {
    if (!loaded_) {
        try {
            const QStringList lines = app::ReadConfigLines(configPath_);
            auto line = [&](int i) { return i < lines.size() ? lines[i] : QString(); };
            if (!line(2).isEmpty()) return QSize(app::StrToInt(line(1)), app::StrToInt(line(2)));
            if (line(1) == "a") return QSize(240, 320);
            if (line(1) == "b") return QSize(226, 218);
        } catch (const std::exception&) {
            // The fields' size: the error shows when the window is.
        }
    }
    if (RadioButton2->isChecked()) return QSize(226, 218);
    if (RadioButton3->isChecked()) return QSize(AdvSpinEdit1->value(), AdvSpinEdit2->value());
    return QSize(240, 320);
}

void TForm2::ShowNextPageNumber() {
    LabelNext->setText(tr("Следующий номер: %1").arg(ConversionSettings.PageNumber));
    // Nothing to restart when the number is already the first one, and no restart in the middle of
    // a conversion.
    AdvGlowButton5->setEnabled(!converting_ && ConversionSettings.PageNumber != kFirstPageNumber);
}

void TForm2::RestartNumbering() {
    if (converting_) return;
    ConversionSettings.PageNumber = kFirstPageNumber;
    ShowNextPageNumber();
}

// Apply comes first, so the settings are already saved even when the user cancels at the question
// below.
void TForm2::Convert() {
    ConversionRequest request = Apply();
    const QString series = QString::fromStdString(request.SeriesName);
    // The absolute path makes a relative and a full spelling of one folder give the same key; the
    // series name keeps apart several series in that folder.
    const QString key = QFileInfo(QString::fromStdString(PageFolder(request))).absoluteFilePath() + '/' + series;
    if (convertedSeries_.contains(key)) {
        // Numbering from 1600 (restarted with «Начать с 1600») writes over
        // the earlier series; else the user says which.
        bool replace = request.FirstPageNumber == kFirstPageNumber;
        // The question comes up only when numbering would go on, say from 1650, for a series
        // converted earlier through this window.
        if (!replace) {
            const QString folder = QString::fromStdString(PageFolder(request));
            switch (app::Ask(app::TextOf(messages::Id::SeriesConvertedBefore,
                                         {series.toStdString(), folder.toStdString(), std::to_string(kFirstPageNumber),
                                          std::to_string(request.FirstPageNumber)}),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                             {{QMessageBox::Yes, tr("Заменить")}, {QMessageBox::No, tr("Продолжить нумерацию")}})) {
                case QMessageBox::Yes: replace = true; break;
                case QMessageBox::No: break;
                // Cancel, or closing the box, emits no request and leaves the page number alone.
                default: return;
            }
        }
        if (replace) {
            // Apply has already copied the number into the request, so both the request and the
            // shared settings must be set back.
            request.replace = true;
            request.FirstPageNumber = kFirstPageNumber;
            ConversionSettings.PageNumber = kFirstPageNumber;
            ShowNextPageNumber();
        }
    }
    // Remembered before the signal, because a directly connected slot can reach
    // ShowConversionStarted before emit returns. The series counts as converted only from there,
    // so a request that never starts leaves no trace.
    requestedSeries_ = key;
    emit ConvertRequested(request);
}

// show() alone does not bring forward a window that is already open behind another.
void TForm2::ShowSettings() {
    show();
    raise();
    activateWindow();
}

QStringList TForm2::MemoLines() const { return Memo1->toPlainText().split('\n'); }

void TForm2::SetMemoLines(const QStringList& lines) { Memo1->setPlainText(lines.join('\n')); }

void TForm2::LoadConfig() {
    // Where the settings go depends on the installation: say so.
    AdvGlowButton2->setToolTip(tr("Saves the page size, series name and folder in %1").arg(ConfigPath()));
    // The destructor runs on each way out of LoadConfig: the early return, an exception or the
    // normal end.
    struct ShowPreferencesAfter {  // after the size fields, also when config.ini cannot be read
        TForm2* form;
        ~ShowPreferencesAfter() { form->ShowPreferences(); }
    } preferences{this};
    // Set before reading, so after a failed read ChosenPageSize uses the fields and does not try
    // the file again.
    loaded_ = true;
    // No file yet is a first start: the fields keep their defaults, silently.
    // A file that is there but cannot be read is reported.
    if (!QFileInfo::exists(configPath_) && !QFileInfo(configPath_).isSymLink()) return;
    // A link whose target is gone gets this far too: exists() is false for it, but isSymLink() is
    // true.
    SetMemoLines(app::ReadConfigLines(configPath_));
    const QStringList lines = MemoLines();
    // A file with fewer lines reads as if the rest were empty.
    auto line = [&](int i) { return i < lines.size() ? lines[i] : QString(); };
    if (line(1) == "a") RadioButton1->setChecked(true);
    if (line(1) == "b") RadioButton2->setChecked(true);
    if (!line(2).isEmpty()) {
        RadioButton3->setChecked(true);
        AdvSpinEdit1->setValue(app::StrToInt(line(1)));
        AdvSpinEdit2->setValue(app::StrToInt(line(2)));
    }
    Edit1->setText(line(3));
    AdvDirectoryEdit1->SetText(line(4));
}

ConversionRequest TForm2::Apply() {
    ConversionRequest request;
    QStringList lines{"[config]"};
    if (RadioButton1->isChecked()) {
        lines << "a"
              << "";
        ConversionSettings.PageWidth = 240;
        ConversionSettings.PageHeight = 320;
    }
    if (RadioButton2->isChecked()) {
        lines << "b"
              << "";
        ConversionSettings.PageWidth = 226;
        ConversionSettings.PageHeight = 218;
    }
    if (RadioButton3->isChecked()) {
        lines << QString::number(AdvSpinEdit1->value()) << QString::number(AdvSpinEdit2->value());
        ConversionSettings.PageWidth = AdvSpinEdit1->value();
        ConversionSettings.PageHeight = AdvSpinEdit2->value();
    }
    lines << Edit1->text() << AdvDirectoryEdit1->Text();
    SetMemoLines(lines);
    app::WriteConfigLines(configPath_, MemoLines());
    ConversionSettings.SeriesName = Edit1->text().toStdString();
    ConversionSettings.SaveFolder = AdvDirectoryEdit1->Text().toStdString();
    // The speed goes into neither file, so LoadConfig does not restore it.
    ConversionSettings.PageDelayMs = AdvSpinEdit3->value();
    ApplyPreferences(request);
    request.PageWidth = ConversionSettings.PageWidth;
    request.PageHeight = ConversionSettings.PageHeight;
    request.PageDelayMs = ConversionSettings.PageDelayMs;
    request.SeriesName = ConversionSettings.SeriesName;
    request.SaveFolder = ConversionSettings.SaveFolder;
    request.FirstPageNumber = ConversionSettings.PageNumber;  // numbering goes on from the last conversion
    return request;
}

// One press does one thing: it closes an open popup, else asks a running conversion to stop, else
// hides the window. Stopping is only a request; the window stays in its converting state until
// ShowConversionEnded.
void TForm2::EscapePressed() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    if (converting_)
        emit StopRequested();
    else
        hide();
}

// While a conversion runs it is one document with one set of settings.
void TForm2::SetConverting(bool on) {
    // Must be set before ShowNextPageNumber below, which reads it to enable or disable the restart
    // button.
    converting_ = on;
    AdvGlowButton1->setEnabled(!on);
    AdvGlowButton2->setEnabled(!on);
    AdvGlowButton3->setEnabled(on);
    AdvProgressBar1->setVisible(on);
    ShowNextPageNumber();
}

// No page count yet: a busy bar, and Stop.
void TForm2::ShowLayoutStarted() {
    AdvProgressBar1->setRange(0, 0);
    LabelPages->clear();
    SetConverting(true);
}

void TForm2::ShowConversionStarted(int files) {
    AdvProgressBar1->setRange(0, files);
    AdvProgressBar1->setValue(0);
    // files counts the closing repeat page, which the label leaves out: 11 files show as 0 of 10.
    LabelPages->setText(tr("Страница %1 из %2").arg(0).arg(files - 1));
    // Marked at the start, not at the end, so a series stopped halfway also brings up the question
    // next time.
    if (!requestedSeries_.isEmpty()) convertedSeries_.insert(requestedSeries_);
    // Cleared so that a later start without a new request does not enter this series again.
    requestedSeries_.clear();
    SetConverting(true);
}

// The closing repeat page is the last page once more.
void TForm2::ShowPagesWritten(int pages, int files) {
    // The bar counts files and the label pages: at the last of 11 files the bar reaches 11 while
    // the label stays at 10 of 10.
    AdvProgressBar1->setValue(pages);
    LabelPages->setText(tr("Страница %1 из %2").arg(std::min(pages, files - 1)).arg(files - 1));
    ShowNextPageNumber();
}

void TForm2::ShowConversionEnded(int pages, bool stopped) {
    // Comes before the texts: it hides the bar and enables Convert and Apply again, whether the
    // run was stopped or finished. A finished run with no pages then clears the label.
    SetConverting(false);
    if (stopped)
        LabelPages->setText(tr("Остановлено, записано страниц: %1").arg(pages));
    else
        LabelPages->setText(pages > 0 ? tr("Записано страниц: %1").arg(pages) : QString());
    // Above the main window, which has just got its tool bars back, so the
    // count is where the user looks.
    ShowSettings();
}
