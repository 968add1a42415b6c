#include "MainWindow.h"

#include "Application.h"
#include "documents/Documents.h"
#include "pages/ConversionSettings.h"
#include "pages/PageBook.h"
#include "pages/PageConversion.h"
#include "pages/PageEngine.h"
#include "pages/PageFiles.h"
#include "pages/PageLook.h"
#include "Preferences.h"
#include "SettingsWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>
#include <thread>

TForm1* Form1 = nullptr;

namespace {

constexpr int kStartWidth = 606, kStartHeight = 435;
constexpr int kRestoredWidth = 614, kRestoredHeight = 462;

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8("Pagelux - Безымянный.rtf"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    AdvDockPanel1 = new TAdvDockPanel(this);
    layout->addWidget(AdvDockPanel1);

    RichEdit1 = new TRichEdit(this);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setFrameStyle(QFrame::NoFrame);
    RichEdit1->setAcceptRichText(true);
    RichEdit1->setLineWrapMode(QTextEdit::WidgetWidth);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QFont font = PageLook::Editor().DefaultFont;
    RichEdit1->document()->setDefaultFont(font);
    RichEdit1->setFont(font);
    // The selection stays marked while another control has the focus.
    QPalette p = RichEdit1->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    RichEdit1->setPalette(p);
    RichEdit1->SetColor(Qt::white);
    layout->addWidget(RichEdit1);
    PageView1 = new TPageView(this);
    PageView1->hide();
    layout->addWidget(PageView1);
    connect(RichEdit1, &TRichEdit::FilesDropped, this, [this](const QStringList& paths) {
        app::RunHandler([&] { OpenDialog1CanClose(paths.front()); });
    });

    BuildToolBars();

    RunOpenDialog = [this]() -> QString {
        const std::unique_ptr<QFileDialog> dialog = OpenDialog1();
        return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    };
    RunSaveDialog = [this]() -> QString {
        const std::unique_ptr<QFileDialog> dialog = SaveDialog1();
        if (dialog->exec() != QDialog::Accepted) return QString();
        QString fileName = dialog->selectedFiles().value(0);
        const bool rtf = dialog->selectedNameFilter().endsWith("(.rtf)");
        if (!fileName.isEmpty() && QFileInfo(fileName).suffix().isEmpty()) fileName += rtf ? ".rtf" : ".txt";
        return fileName;
    };

    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stop, &QShortcut::activated, this, &TForm1::StopConversion);
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(kStartWidth, kStartHeight);
    RichEdit1->setFocus();
    Centre();
}

TForm1::~TForm1() = default;

std::unique_ptr<QFileDialog> TForm1::OpenDialog1() {
    auto dialog = std::make_unique<QFileDialog>(this);
    dialog->setObjectName("OpenDialog1");
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Shown as "Текстовые документы (.txt, .rtf)", matching *.txt and *.rtf.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(QString::fromUtf8("Текстовые документы (.txt, .rtf) (*.txt *.rtf)"));
    return dialog;
}

std::unique_ptr<QFileDialog> TForm1::SaveDialog1() {
    auto dialog = std::make_unique<QFileDialog>(this);
    dialog->setObjectName("SaveDialog1");
    dialog->setWindowTitle(QString::fromUtf8("Сохранить текст"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->setNameFilters({QString::fromUtf8("Текст с форматированием (.rtf) (*.rtf)"),
                            QString::fromUtf8("Текст без форматирования (.txt) (*.txt)")});
    dialog->selectNameFilter(dialog->nameFilters().at(1));
    return dialog;
}

void TForm1::BuildToolBars() {
    // The three tool bars stand in one row at their places in the dock.
    auto toolbar = [this](const QString& name, const QString& caption, int left) {
        auto* bar = new QToolBar(caption, AdvDockPanel1);
        bar->setObjectName(name);
        bar->setIconSize(QSize(16, 16));
        bar->setMovable(false);
        bar->move(left, 5);
        return bar;
    };
    auto button = [this](QToolBar* bar, const QString& name, const QString& theme, const QString& symbol,
                         const QString& tip, bool toggle, void (TForm1::*handler)()) {
        auto* b = new TAdvGlowButton(name, MakeIcon(theme, symbol), tip, bar);
        b->setCheckable(toggle);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, handler] { app::RunHandler([this, handler] { (this->*handler)(); }); });
        return b;
    };

    AdvToolBar1 = toolbar("AdvToolBar1", QString(), 3);
    AdvGlowButton8 = button(AdvToolBar1, "AdvGlowButton8", "document-open", "O", tr("Open (Ctrl+O)"), false,
                            &TForm1::AdvGlowButton8Click);
    AdvGlowButton9 = button(AdvToolBar1, "AdvGlowButton9", "document-save", "S", tr("Save (Ctrl+S)"), false,
                            &TForm1::AdvGlowButton9Click);
    AdvGlowButton12 = button(AdvToolBar1, "AdvGlowButton12", "preferences-system", "\u2699", tr("Settings"), false,
                             &TForm1::AdvGlowButton12Click);
    // Never shown; its click is the page capture loop.
    AdvGlowButton7 = new TAdvGlowButton("AdvGlowButton7", QIcon(), QString(), AdvToolBar1);
    AdvGlowButton7->hide();
    connect(AdvGlowButton7, &QToolButton::clicked, this, [this] { app::RunHandler([this] { AdvGlowButton7Click(); }); });

    AdvToolBar2 = toolbar("AdvToolBar2", "Untitled", 92);
    AdvFontSelector1 = new QFontComboBox(AdvToolBar2);
    AdvFontSelector1->setObjectName("AdvFontSelector1");
    AdvFontSelector1->setFixedWidth(121);
    AdvFontSelector1->setFontFilters(QFontComboBox::AllFonts);
    AdvFontSelector1->setWritingSystem(QFontDatabase::Any);
    AdvToolBar2->addWidget(AdvFontSelector1);
    connect(AdvFontSelector1, &QFontComboBox::textActivated, this,
            [this] { app::RunHandler([this] { AdvFontSelector1Select(); }); });
    AdvOfficeFontSizeSelector1 = new QComboBox(AdvToolBar2);
    AdvOfficeFontSizeSelector1->setObjectName("AdvOfficeFontSizeSelector1");
    AdvOfficeFontSizeSelector1->setFixedWidth(42);
    AdvOfficeFontSizeSelector1->setEditable(true);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        AdvOfficeFontSizeSelector1->addItem(QString::number(size));
    AdvOfficeFontSizeSelector1->setCurrentText("12");
    AdvToolBar2->addWidget(AdvOfficeFontSizeSelector1);
    connect(AdvOfficeFontSizeSelector1, &QComboBox::textActivated, this,
            [this] { app::RunHandler([this] { AdvOfficeFontSizeSelector1Select(); }); });
    AdvToolBar2->addSeparator()->setObjectName("AdvToolBarSeparator3");
    AdvGlowButton2 = button(AdvToolBar2, "AdvGlowButton2", "format-text-bold", "B", tr("Bold (Ctrl+B)"), true,
                            &TForm1::AdvGlowButton2Click);
    AdvGlowButton3 = button(AdvToolBar2, "AdvGlowButton3", "format-text-italic", "I", tr("Italic (Ctrl+I)"), true,
                            &TForm1::AdvGlowButton3Click);
    AdvGlowButton1 = button(AdvToolBar2, "AdvGlowButton1", "format-text-underline", "U", tr("Underline (Ctrl+U)"),
                            true, &TForm1::AdvGlowButton1Click);
    AdvToolBar2->addSeparator()->setObjectName("AdvToolBarSeparator2");
    AdvGlowButton5 = button(AdvToolBar2, "AdvGlowButton5", "format-justify-left", "\u2261", tr("Align left (Ctrl+L)"),
                            false, &TForm1::AdvGlowButton5Click);
    AdvGlowButton6 = button(AdvToolBar2, "AdvGlowButton6", "format-justify-center", "\u2263", tr("Centre (Ctrl+E)"),
                            false, &TForm1::AdvGlowButton6Click);
    AdvGlowButton4 = button(AdvToolBar2, "AdvGlowButton4", "format-justify-right", "\u2262",
                            tr("Align right (Ctrl+R)"), false, &TForm1::AdvGlowButton4Click);
    AdvToolBar2->addSeparator()->setObjectName("AdvToolBarSeparator1");
    AdvOfficeColorSelector1 = new TAdvOfficeColorSelector("AdvOfficeColorSelector1", tr("Background colour"),
                                                          Qt::white, AdvToolBar2);
    AdvToolBar2->addWidget(AdvOfficeColorSelector1);
    connect(AdvOfficeColorSelector1, &TAdvOfficeColorSelector::SelectColor, this,
            [this] { app::RunHandler([this] { AdvOfficeColorSelector1SelectColor(); }); });
    AdvOfficeColorSelector2 =
        new TAdvOfficeColorSelector("AdvOfficeColorSelector2", tr("Text colour"), Qt::black, AdvToolBar2);
    AdvToolBar2->addWidget(AdvOfficeColorSelector2);
    connect(AdvOfficeColorSelector2, &TAdvOfficeColorSelector::SelectColor, this,
            [this] { app::RunHandler([this] { AdvOfficeColorSelector2SelectColor(); }); });

    AdvToolBar3 = toolbar("AdvToolBar3", QString(), 485);
    AdvGlowButton11 = button(AdvToolBar3, "AdvGlowButton11", "preferences-desktop", "\u2692", tr("Settings"), false,
                             &TForm1::AdvGlowButton11Click);
    for (QToolBar* bar : {AdvToolBar1, AdvToolBar2, AdvToolBar3}) bar->resize(bar->sizeHint());

    // The shortcuts a user expects, each running its button's handler.
    const std::pair<QKeySequence, TAdvGlowButton*> shortcuts[] = {
        {QKeySequence::Open, AdvGlowButton8},         {QKeySequence::Save, AdvGlowButton9},
        {QKeySequence(Qt::CTRL | Qt::Key_B), AdvGlowButton2}, {QKeySequence(Qt::CTRL | Qt::Key_I), AdvGlowButton3},
        {QKeySequence(Qt::CTRL | Qt::Key_U), AdvGlowButton1}, {QKeySequence(Qt::CTRL | Qt::Key_L), AdvGlowButton5},
        {QKeySequence(Qt::CTRL | Qt::Key_E), AdvGlowButton6}, {QKeySequence(Qt::CTRL | Qt::Key_R), AdvGlowButton4}};
    for (const auto& [keys, target] : shortcuts) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, target, &QToolButton::click);
    }
}

// ---- looks --------------------------------------------------------------------------

void TForm1::Centre() {
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->geometry();
    const QRect frame = frameGeometry();
    move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

bool TForm1::Frameless() const { return windowFlags().testFlag(Qt::FramelessWindowHint); }

// Outer size: with a frame, the frame's margins come off the client size.
void TForm1::SetOuterSize(int width, int height) {
    const QRect frame = frameGeometry(), client = geometry();
    resize(width - (frame.width() - client.width()), height - (frame.height() - client.height()));
}

void TForm1::StartupLook() {
    if (!Frameless()) {
        const bool visible = isVisible();
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        if (visible) {
            show();
            WaitUntilExposed();
        }
    }
    AdvDockPanel1->show();
    PageView1->hide();
    RichEdit1->show();
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resize(kStartWidth, kStartHeight);
    Centre();
}

// The editor is hidden, not resized: its own document is never laid out
// again at the page width.
void TForm1::CaptureLayout(int width, int height) {
    AdvDockPanel1->hide();
    RichEdit1->hide();
    PageView1->show();
    SetOuterSize(width, height);
    move(0, 0);
    layout()->activate();
}

void TForm1::RestoredLook() {
    PageView1->hide();
    RichEdit1->show();
    SetOuterSize(kRestoredWidth, kRestoredHeight);
    Centre();
    if (Frameless()) {
        const bool visible = isVisible();
        setWindowFlags(Qt::Window);
        if (visible) show();
        // The frame's margins are known only now: size and centre again.
        SetOuterSize(kRestoredWidth, kRestoredHeight);
        Centre();
    }
    AdvDockPanel1->show();
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// ---- conversion ---------------------------------------------------------------------

void TForm1::ConvertPages() {
    if (Converting()) return;  // one conversion at a time
    TConversionSettings& settings = ConversionSettings;
    CheckPageSize(settings.PageWidth, settings.PageHeight);
    CheckSeriesName(settings.SeriesName);
    PageLook look = PageLook::Editor();
    look.Background = RichEdit1->Color();
    look.Text = RichEdit1->palette().color(QPalette::Text);
    look.Options = PagePreferences.Page;
    engine_ = std::make_unique<PageEngine>(*RichEdit1->document(), look,
                                           QSize(settings.PageWidth, settings.PageHeight));
    try {
        conversion_ = std::make_unique<PageConversion>(*engine_, settings);
    } catch (...) {
        engine_.reset();
        throw;
    }
    stopRequested_ = false;
    book_ = PagePreferences.WriteBook ? std::make_unique<PageBook>() : nullptr;
    struct EndGuard {
        TForm1* window;
        ~EndGuard() { window->EndConversion(); }
    } end{this};
    RichEdit1->setReadOnly(true);
    AdvDockPanel1->setEnabled(false);  // its shortcuts too: a conversion is one document
    emit ConversionStarted(conversion_->FileCount());
    StartupLook();
    CaptureLayout(settings.PageWidth, settings.PageHeight);
    AdvGlowButton7Click();
}

void TForm1::AdvGlowButton7Click() {
    if (!Converting()) return;
    PageConversion& conversion = *conversion_;
    while (!conversion.Done() && !stopRequested_) {
        const std::string path = conversion.WriteNext();
        if (book_ && !conversion.Done()) book_->Add(path);  // not the closing repeat
        PageView1->SetPage(conversion.LastPage());
        PageView1->repaint();
        emit PageWritten(QString::fromStdString(path), conversion.Written(), conversion.FileCount());
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, ConversionSettings.PageDelayMs)));
        // Only Esc and Stop can act here: the editor is read-only, the
        // commands that change the text or the settings are disabled.
        QCoreApplication::processEvents();
    }
    // A stopped conversion leaves no book: it would pass for the whole text.
    if (book_ && conversion.Done()) book_->Write(PageBookPath());
}

// Also after an error: the window gets its tool bars back and the pages
// written so far stay.
void TForm1::EndConversion() {
    const int written = conversion_ != nullptr ? conversion_->Written() : 0;
    const bool stopped = conversion_ != nullptr && !conversion_->Done();
    conversion_.reset();
    engine_.reset();
    book_.reset();
    stopRequested_ = false;
    RichEdit1->setReadOnly(false);
    AdvDockPanel1->setEnabled(true);
    RestoredLook();
    emit ConversionEnded(written, stopped);
}

void TForm1::WaitUntilExposed() {
    // A window made anew (its frame changed) shows only once the platform
    // has exposed it; only window-system events run meanwhile.
    QElapsedTimer timer;
    timer.start();
    while (windowHandle() != nullptr && !windowHandle()->isExposed() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}

// ---- file commands ------------------------------------------------------------------

void TForm1::AdvGlowButton8Click() {
    const QString fileName = RunOpenDialog();
    if (!fileName.isEmpty()) OpenDialog1CanClose(fileName);
}

bool TForm1::OpenDialog1CanClose(const QString& fileName) {
    LoadDocument(fileName);
    return true;
}

void TForm1::LoadDocument(const QString& fileName) {
    if (Converting()) return;  // the snapshot holds until the conversion ends
    // The file is read whole before the editor is touched, so a file that
    // cannot be read leaves the editor as it was.
    if (const std::optional<QColor> background = app::LoadDocument(*RichEdit1->document(), fileName))
        RichEdit1->SetColor(*background);
    RichEdit1->moveCursor(QTextCursor::Start);
}

void TForm1::AdvGlowButton9Click() {
    const QString fileName = RunSaveDialog();
    if (fileName.isEmpty()) return;
    SaveDocument(fileName, fileName.endsWith(".rtf", Qt::CaseInsensitive));
}

void TForm1::SaveDocument(const QString& fileName, bool rtf) {
    // The background is written only when it is not the plain white one.
    const QColor background = RichEdit1->Color();
    app::SaveDocument(*RichEdit1->document(), fileName, rtf,
                      background == QColor(Qt::white) ? std::nullopt : std::optional<QColor>(background));
}

void TForm1::AdvGlowButton11Click() {
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}

void TForm1::AdvGlowButton12Click() { AdvGlowButton11Click(); }

// ---- formatting ---------------------------------------------------------------------

void TForm1::AdvFontSelector1Select() {
    QTextCharFormat format;
    format.setFontFamilies({AdvFontSelector1->currentText()});
    RichEdit1->mergeCurrentCharFormat(format);
}

void TForm1::AdvOfficeFontSizeSelector1Select() {
    bool ok = false;
    const int points = AdvOfficeFontSizeSelector1->currentText().toInt(&ok);
    if (!ok || points <= 0) return;  // the editor takes what it can
    QTextCharFormat format;
    format.setFontPointSize(points);
    RichEdit1->mergeCurrentCharFormat(format);
}

// Reads the style set the editor reports for the selection (that of its first
// character, or of the text typed next), adds or removes the button's style,
// and writes the whole set back.
void TForm1::ToggleStyle(TAdvGlowButton* button) {
    QTextCursor cursor = RichEdit1->textCursor();
    QTextCharFormat reported = cursor.charFormat();
    if (cursor.hasSelection()) {
        QTextCursor first(RichEdit1->document());
        first.setPosition(cursor.selectionStart() + 1);
        reported = first.charFormat();
    }
    bool bold = reported.fontWeight() >= QFont::Bold, italic = reported.fontItalic(),
         underline = reported.fontUnderline();
    const bool strike = reported.fontStrikeOut();
    const bool down = button->isChecked();
    if (button == AdvGlowButton2) bold = down;
    if (button == AdvGlowButton3) italic = down;
    if (button == AdvGlowButton1) underline = down;
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(italic);
    format.setFontUnderline(underline);
    format.setFontStrikeOut(strike);
    RichEdit1->mergeCurrentCharFormat(format);
}

void TForm1::AdvGlowButton2Click() { ToggleStyle(AdvGlowButton2); }
void TForm1::AdvGlowButton3Click() { ToggleStyle(AdvGlowButton3); }
void TForm1::AdvGlowButton1Click() { ToggleStyle(AdvGlowButton1); }
void TForm1::AdvGlowButton5Click() { RichEdit1->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); }
void TForm1::AdvGlowButton6Click() { RichEdit1->setAlignment(Qt::AlignHCenter); }
void TForm1::AdvGlowButton4Click() { RichEdit1->setAlignment(Qt::AlignRight | Qt::AlignAbsolute); }

void TForm1::AdvOfficeColorSelector2SelectColor() {
    QTextCharFormat format;
    format.setForeground(AdvOfficeColorSelector2->SelectedColor());
    RichEdit1->mergeCurrentCharFormat(format);
}

void TForm1::AdvOfficeColorSelector1SelectColor() { RichEdit1->SetColor(AdvOfficeColorSelector1->SelectedColor()); }
