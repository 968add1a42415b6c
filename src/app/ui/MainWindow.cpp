#include "MainWindow.h"

#include "Application.h"
#include "ConfigFile.h"
#include "documents/Documents.h"
#include "pages/ConversionSettings.h"
#include "pages/PageConversion.h"
#include "pages/PageEngine.h"
#include "pages/PageFiles.h"
#include "pages/PageLook.h"
#include "shared/DocumentMarks.h"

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

#include <exception>

TForm1* Form1 = nullptr;  // set where the window is made

namespace {

constexpr int kStartWidth = 606, kStartHeight = 435;
constexpr int kRestoredWidth = 614, kRestoredHeight = 462;

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("Form1");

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

    // The caption names the file and marks changed text.
    connect(RichEdit1->document(), &QTextDocument::modificationChanged, this, &QWidget::setWindowModified);
    ShowCaption();
    pageTimer_ = new QTimer(this);
    pageTimer_->setSingleShot(true);
    connect(pageTimer_, &QTimer::timeout, this, app::Guarded(this, &TForm1::WriteNextPage));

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
    // A window just made frameless may still report its old frame.
    if (Frameless()) {
        resize(width, height);
        return;
    }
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
    // The top-left corner of the work area: below a top panel, beside a
    // side panel, where the whole page shows.
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    move(screen != nullptr ? screen->availableGeometry().topLeft() : QPoint(0, 0));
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
    if (Converting() || layingOut_) return;  // one conversion at a time
    CheckPageSize(request.PageWidth, request.PageHeight);
    CheckSeriesName(request.SeriesName);
    // A book read for another page size is read again for this one (its
    // @media rules and margins), as batch mode reads it; changed text stays.
    // A file gone meanwhile leaves the book as the editor shows it.
    const QSize page(request.PageWidth, request.PageHeight);
    if (!loadedFile_.isEmpty() && loadedPage_ != page && marks::IsBook(*RichEdit1->document()) &&
        !RichEdit1->document()->isModified()) {
        try {
            ReadFile(loadedFile_, loadedEncoding_, loadedReflow_, page);
        } catch (const std::exception&) {
            loadedPage_ = page;
        }
    }
    PageLook look = PageLook::Editor();
    look.Background = RichEdit1->Color();
    look.Text = RichEdit1->palette().color(QPalette::Text);
    look.Options = request.Options;
    // While the layout runs, only Esc, Stop and closing the window can act.
    stopRequested_ = false;
    layingOut_ = true;
    RichEdit1->setReadOnly(true);
    SetCommandsEnabled(false);
    struct LayoutGuard {
        TForm1* window;
        bool started = false;
        ~LayoutGuard() {
            window->layingOut_ = false;
            if (started) return;
            window->engine_.reset();
            window->RichEdit1->setReadOnly(false);
            window->SetCommandsEnabled(true);
            emit window->ConversionEnded(0, window->stopRequested_);
            window->stopRequested_ = false;
        }
    } layout{this};
    emit LayoutStarted();
    LayoutControl control;
    control.Stopped = [this] {
        QCoreApplication::processEvents();
        return stopRequested_;
    };
    try {
        engine_ = std::make_unique<PageEngine>(*RichEdit1->document(), look, page, request.Jobs, control);
    } catch (const LayoutStopped&) {
        return;  // the guard ends it: no page written
    }
    conversion_ = std::make_unique<PageConversion>(*engine_, request);
    layout.started = true;
    request_ = request;  // a stop asked for after the last piece ends the page loop before its first page
    emit ConversionStarted(conversion_->FileCount());
    try {
        StartupLook();
        CaptureLayout(request.PageWidth, request.PageHeight);
    } catch (...) {
        EndConversion();
        throw;
    }
    AdvGlowButton7Click();
}

void TForm1::RunPageLoop() {
    if (Converting()) pageTimer_->start(0);
}

void TForm1::StopConversion() {
    if (!Converting() && !layingOut_) return;
    stopRequested_ = true;                   // the layout ends after its current piece
    if (Converting()) pageTimer_->start(0);  // no pause to wait out
}

void TForm1::WriteNextPage() {
    if (!Converting()) return;
    PageConversion& conversion = *conversion_;
    if (conversion.Done() || stopRequested_) {
        EndConversion();
        return;
    }
    // An error ends the conversion; the pages written so far stay.
    struct EndOnError {
        TForm1* window;
        int exceptions = std::uncaught_exceptions();
        ~EndOnError() {
            if (std::uncaught_exceptions() > exceptions) window->EndConversion();
        }
    } guard{this};
    const std::string path = conversion.WriteNext();
    ConversionSettings.PageNumber = conversion.PageNumber();
    ConversionSettings.PrevPageSize = conversion.PrevPageSize();
    ConversionSettings.CurPageSize = conversion.CurPageSize();
    PageView1->SetPage(conversion.LastPage());
    PageView1->repaint();
    emit PageWritten(QString::fromStdString(path), conversion.Written(), conversion.FileCount());
    if (!Converting()) return;  // ended by a handler of the page
    if (conversion.Done() || stopRequested_)
        EndConversion();
    else
        pageTimer_->start(std::max(0, request_.PageDelayMs));
}

// Also after an error: the window gets its tool bars back and the pages
// written so far stay.
void TForm1::EndConversion() {
    const int written = conversion_ != nullptr ? conversion_->Written() : 0;
    const bool stopped = conversion_ != nullptr && !conversion_->Done();
    pageTimer_->stop();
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
