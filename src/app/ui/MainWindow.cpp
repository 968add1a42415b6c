#include "MainWindow.h"

#include "Application.h"
#include "pages/ConversionSettings.h"
#include "documents/Documents.h"
#include "ConfigFile.h"
#include "SettingsWindow.h"
#include "gif/GIFImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>
#include <cstring>
#include <thread>

TForm1* Form1 = nullptr;

namespace {

constexpr int kStartWidth = 606, kStartHeight = 435;
constexpr int kRestoredWidth = 614, kRestoredHeight = 462;

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("Form1");
    setWindowTitle(tr("Pagelux - Безымянный.rtf"));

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
    QFont font("Tahoma");
    font.setPixelSize(16);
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
    connect(RichEdit1, &TRichEdit::FilesDropped, this, [this](const QStringList& paths) {
        app::RunHandler([&] { OpenFile(paths.front()); });
    });
    // The page folder can be opened once a conversion has written a page.
    connect(this, &TForm1::PageWritten, this, [this](const QString& path) {
        pageFolder_ = QFileInfo(path).absolutePath();
        OpenPageFolderAction->setEnabled(true);
    });

    RecentFilesPath = app::UserConfigFolder() + "/recent-files.ini";
    InstallDialogRunners();
    BuildActions();
    BuildToolBars();
    BuildFileMenu();
    BuildEncodingMenu();
    connect(RichEdit1, &QTextEdit::currentCharFormatChanged, this, [this] { ShowCursorFormat(); });
    connect(RichEdit1, &QTextEdit::cursorPositionChanged, this, [this] { ShowCursorFormat(); });
    connect(RichEdit1, &QTextEdit::selectionChanged, this, [this] { ShowCursorFormat(); });
    // Tooltips show whether or not the window has the focus.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(kStartWidth, kStartHeight);
    RichEdit1->setFocus();
    Centre();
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
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit1->SetPageLayout(false);
    resize(kStartWidth, kStartHeight);
    Centre();
}

void TForm1::CaptureLayout(int width, int height) {
    AdvDockPanel1->hide();
    SetOuterSize(width, height);
    move(0, 0);
    layout()->activate();
    RichEdit1->SetPageLayout(true);
}

void TForm1::RestoredLook() {
    RichEdit1->SetPageLayout(false);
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
    const int width = ConversionSettings.PageWidth, height = ConversionSettings.PageHeight;
    if (width < 1 || width > 65535 || height < 1 || height > 65535)
        throw gif::GIFException("The page size " + std::to_string(width) + " x " + std::to_string(height) +
                                " cannot be converted: width and height must be from 1 to 65535 pixels");
    StartupLook();
    // Every conversion covers the whole text, from its first line.
    RichEdit1->verticalScrollBar()->setValue(0);
    ConversionSettings.PrevPageSize = 1;
    ConversionSettings.CurPageSize = 2;
    ConversionSettings.PagesIdentical = false;
    pagesThisConversion_ = 0;
    CaptureLayout(width, height);
    AdvGlowButton7Click();
}

namespace {

// Platforms without a screen to read pixels from.
bool ScreenHasPixels() {
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

}  // namespace

void TForm1::WaitUntilExposed() {
    // A window made anew (its frame changed) shows only once the platform
    // has exposed it; only window-system events run meanwhile.
    QElapsedTimer timer;
    timer.start();
    while (windowHandle() != nullptr && !windowHandle()->isExposed() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}

void TForm1::CapturePage(platform::TBitmap& bitmap) {
    const int width = bitmap.Width(), height = bitmap.Height();
    if (width == 0 || height == 0) return;
    QImage image;
    if (ScreenHasPixels()) {
        // Paint now, so the capture shows the current text.
        repaint();
        const QPoint corner = frameGeometry().topLeft();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            image = screen->grabWindow(0, corner.x(), corner.y(), width, height).toImage();
        // A scaled screen gives more device pixels than the page has; a page
        // larger than the screen is rendered from the window below.
        if (!image.isNull() && image.width() > width && image.height() > height)
            image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.isNull() || image.width() < width || image.height() < height) {
        image = QImage(width, height, QImage::Format_RGB32);
        image.fill(Qt::black);
        render(&image);
    }
    image = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        std::memcpy(row, image.constScanLine(y), size_t(width) * 4);  // blue, green, red, unused
        for (int x = 0; x < width; ++x) row[4 * x + 3] = 0;
    }
}

void TForm1::AdvGlowButton7Click() {
    TConversionSettings& s = ConversionSettings;
    do {
        {
            platform::TBitmap bitmap;
            bitmap.SetHeight(s.PageHeight);
            bitmap.SetWidth(s.PageWidth);
            CapturePage(bitmap);
            gif::TGIFImage image;
            image.Assign(&bitmap);
            image.SaveToFile(PageFilePath(s.PageNumber));
        }
        const std::string current = PageFilePath(s.PageNumber), previous = PageFilePath(s.PageNumber - 1);
        if (FileExists(previous)) {
            s.PrevPageSize = FileSizeOf(previous);
            s.CurPageSize = FileSizeOf(current);
            // Equal sizes alone may be two different pages: compare the bytes too.
            s.PagesIdentical = s.PrevPageSize == s.CurPageSize && FilesIdentical(previous, current);
        }
        emit PageWritten(QString::fromStdString(current), ++pagesThisConversion_);
        ++s.PageNumber;
        RichEdit1->PageDown();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, s.PageDelayMs)));
        QCoreApplication::processEvents();
    } while (s.PrevPageSize != s.CurPageSize || !s.PagesIdentical);
    RestoredLook();
}
