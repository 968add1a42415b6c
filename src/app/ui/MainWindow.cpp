#include "MainWindow.h"

#include "Application.h"
#include "ConfigFile.h"
#include "documents/Documents.h"
#include "pages/ConversionSettings.h"
#include "pages/PageConversion.h"
#include "pages/PageEngine.h"
#include "pages/PageFiles.h"
#include "pages/PageLook.h"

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

TForm1* Form1 = nullptr;  // set where the window is made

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
    connect(RichEdit1, &TRichEdit::FilesDropped, this,
            [this](const QStringList& paths) { app::RunHandler([&] { OpenFileAfterAsking(paths.front()); }); });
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
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stop, &QShortcut::activated, this, &TForm1::StopConversion);
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(kStartWidth, kStartHeight);
    RichEdit1->setFocus();
    Centre();
}

TForm1::~TForm1() = default;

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

void TForm1::ConvertPages(const ConversionRequest& request) {
    if (Converting()) return;  // one conversion at a time
    CheckPageSize(request.PageWidth, request.PageHeight);
    CheckSeriesName(request.SeriesName);
    PageLook look = PageLook::Editor();
    look.Background = RichEdit1->Color();
    look.Text = RichEdit1->palette().color(QPalette::Text);
    look.Options = request.Options;
    engine_ = std::make_unique<PageEngine>(*RichEdit1->document(), look, QSize(request.PageWidth, request.PageHeight),
                                           request.Jobs);
    try {
        conversion_ = std::make_unique<PageConversion>(*engine_, request);
    } catch (...) {
        engine_.reset();
        throw;
    }
    request_ = request;
    stopRequested_ = false;
    struct EndGuard {
        TForm1* window;
        ~EndGuard() { window->EndConversion(); }
    } end{this};
    RichEdit1->setReadOnly(true);
    SetCommandsEnabled(false);  // a conversion is one document
    emit ConversionStarted(conversion_->FileCount());
    StartupLook();
    CaptureLayout(request.PageWidth, request.PageHeight);
    AdvGlowButton7Click();
}

void TForm1::RunPageLoop() {
    if (!Converting()) return;
    PageConversion& conversion = *conversion_;
    while (!conversion.Done() && !stopRequested_) {
        const std::string path = conversion.WriteNext();
        ConversionSettings.PageNumber = conversion.PageNumber();
        ConversionSettings.PrevPageSize = conversion.PrevPageSize();
        ConversionSettings.CurPageSize = conversion.CurPageSize();
        PageView1->SetPage(conversion.LastPage());
        PageView1->repaint();
        emit PageWritten(QString::fromStdString(path), conversion.Written(), conversion.FileCount());
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, request_.PageDelayMs)));
        // Only Esc and Stop can act here: the editor is read-only, the
        // commands that change the text or the settings are disabled.
        QCoreApplication::processEvents();
    }
}

// Also after an error: the window gets its tool bars back and the pages
// written so far stay.
void TForm1::EndConversion() {
    const int written = conversion_ != nullptr ? conversion_->Written() : 0;
    const bool stopped = conversion_ != nullptr && !conversion_->Done();
    conversion_.reset();
    engine_.reset();
    stopRequested_ = false;
    RichEdit1->setReadOnly(false);
    SetCommandsEnabled(true);
    RestoredLook();
    emit ConversionEnded(written, stopped);
}

// The tool bars and the window's own shortcuts; Quit stays, and the page
// folder keeps its own state.
void TForm1::SetCommandsEnabled(bool on) {
    AdvDockPanel1->setEnabled(on);
    for (QAction* action : actions())
        if (action != QuitAction && action != OpenPageFolderAction) action->setEnabled(on);
}

void TForm1::WaitUntilExposed() {
    // A window made anew (its frame changed) shows only once the platform
    // has exposed it; only window-system events run meanwhile.
    QElapsedTimer timer;
    timer.start();
    while (windowHandle() != nullptr && !windowHandle()->isExposed() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}
