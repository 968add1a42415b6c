// The main window's file commands (open, save, the questions before text is
// lost, recent files, the page folder) and its formatting commands.
#include "MainWindow.h"

#include "Application.h"
#include "RecentFiles.h"
#include "documents/Documents.h"
#include "documents/Encodings.h"
#include "documents/FileKind.h"
#include "shared/DocumentMarks.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextCursor>
#include <QUrl>

// ---- dialogs ------------------------------------------------------------------------

std::unique_ptr<QFileDialog> TForm1::OpenDialog1() {
    auto dialog = std::make_unique<QFileDialog>(this);
    dialog->setObjectName("OpenDialog1");
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDirectory(!lastFolder_.isEmpty() ? lastFolder_
                                                : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Shown as "Текстовые документы (.txt, .rtf)", matching *.txt and *.rtf;
    // everything the readers take first, all files last.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    const QString texts = "*.txt *.rtf", books = app::DocumentNamePatterns().join(' ');
    dialog->setNameFilters({tr("All supported (texts and books)") + " (" + texts + ' ' + books + ")",
                            tr("Текстовые документы (.txt, .rtf)") + " (" + texts + ")",
                            tr("Books (.fb2, .epub, .html, .md)") + " (" + books + ")", tr("All files") + " (*)"});
    return dialog;
}

std::unique_ptr<QFileDialog> TForm1::SaveDialog1() {
    auto dialog = std::make_unique<QFileDialog>(this);
    dialog->setObjectName("SaveDialog1");
    dialog->setWindowTitle(tr("Сохранить текст"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(
        {tr("Текст с форматированием (.rtf)") + " (*.rtf)", tr("Текст без форматирования (.txt)") + " (*.txt)"});
    // The current name and folder; a book's name as formatted text. Formatted
    // text first otherwise: plain text would drop the formatting.
    const QString named = !currentFile_.isEmpty() ? currentFile_ : loadedFile_;
    const bool plain = !currentFile_.isEmpty() && !currentRtf_;
    dialog->setDirectory(!named.isEmpty() ? QFileInfo(named).absolutePath()
                         : !lastFolder_.isEmpty()
                             ? lastFolder_
                             : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectNameFilter(dialog->nameFilters().at(plain ? 1 : 0));
    if (!named.isEmpty())
        dialog->selectFile(currentFile_.isEmpty() ? QFileInfo(named).completeBaseName() + ".rtf"
                                                  : QFileInfo(named).fileName());
    return dialog;
}

void TForm1::InstallDialogRunners() {
    RunOpenDialog = [this]() -> QString {
        const std::unique_ptr<QFileDialog> dialog = OpenDialog1();
        return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    };
    RunSaveDialog = [this]() -> QString {
        const std::unique_ptr<QFileDialog> dialog = SaveDialog1();
        if (dialog->exec() != QDialog::Accepted) return QString();
        QString fileName = dialog->selectedFiles().value(0);
        // A name without an extension gets the chosen form's.
        const bool rtf = dialog->nameFilters().at(0).startsWith(dialog->selectedNameFilter());
        if (!fileName.isEmpty() && QFileInfo(fileName).suffix().isEmpty()) fileName += rtf ? ".rtf" : ".txt";
        return fileName;
    };
    OpenUrl = [](const QUrl& folder) {
        if (!QDesktopServices::openUrl(folder))
            throw messages::Error(messages::Id::NoFileManager, {folder.toLocalFile().toStdString()});
    };
}

// ---- file commands ------------------------------------------------------------------

void TForm1::OpenWithDialog() {
    if (!MaybeSave()) return;
    const QString fileName = RunOpenDialog();
    if (!fileName.isEmpty()) OpenDialog1CanClose(fileName);
}

void TForm1::OpenFile(const QString& fileName) {
    LoadDocument(fileName);
    AddRecentFile(fileName);
}

void TForm1::OpenFileAfterAsking(const QString& fileName) {
    if (MaybeSave()) OpenFile(fileName);
}

void TForm1::LoadDocument(const QString& fileName, const QString& encoding, app::Reflow reflow) {
    ReadFile(fileName, encoding, reflow, PageSizeForOpen());
}

void TForm1::ReadFile(const QString& fileName, const QString& encoding, app::Reflow reflow, const QSize& page) {
    if (Converting()) return;  // the snapshot holds until the conversion ends
    // The file is read whole before the editor is touched, so a file that
    // cannot be read leaves the editor as it was.
    const app::FileTraits traits = app::TraitsOfFile(fileName, encoding);
    if (const std::optional<QColor> background =
            app::LoadDocument(*RichEdit1->document(), fileName, app::LoadOptions{encoding, page, reflow}))
        RichEdit1->SetColor(*background);
    loadedFile_ = fileName;
    loadedEncoding_ = encoding;
    loadedReflow_ = reflow;
    loadedPage_ = page;
    lastFolder_ = QFileInfo(fileName).absolutePath();
    // Save writes back only what it can write as it was read: RTF, or plain
    // text whose lines were not joined.
    const bool joined = traits.hardWrapped && reflow != app::Reflow::Off;
    currentFile_ = traits.rtf || (traits.plainText && !joined) ? fileName : QString();
    currentRtf_ = traits.rtf;
    EncodingMenu->setEnabled(true);
    KeepLineBreaksAction->setVisible(traits.hardWrapped);
    KeepLineBreaksAction->setChecked(reflow == app::Reflow::Off);
    RichEdit1->document()->setModified(false);
    RichEdit1->moveCursor(QTextCursor::Start);
    ShowCaption();
    ShowCursorFormat();
}

void TForm1::ReopenWithEncoding(const QString& encoding) {
    if (!loadedFile_.isEmpty() && MaybeSave()) LoadDocument(loadedFile_, encoding, loadedReflow_);
}

void TForm1::ReopenKeepingLineBreaks(bool keep) {
    const QSignalBlocker blocker(KeepLineBreaksAction);
    KeepLineBreaksAction->setChecked(loadedReflow_ == app::Reflow::Off);  // until it is done
    if (loadedFile_.isEmpty() || !MaybeSave()) return;
    LoadDocument(loadedFile_, loadedEncoding_, keep ? app::Reflow::Off : app::Reflow::Auto);
}

void TForm1::ShowCaption() {
    const QString name = !currentFile_.isEmpty() ? currentFile_ : loadedFile_;
    setWindowTitle(QString("Pagelux - %1[*]").arg(name.isEmpty() ? tr("Безымянный.rtf") : QFileInfo(name).fileName()));
    setWindowModified(RichEdit1->document()->isModified());
}

void TForm1::NewDocument() {
    if (Converting() || !MaybeSave()) return;
    RichEdit1->clear();
    marks::SetBook(*RichEdit1->document(), false);  // a text of the editor's own again
    loadedFile_.clear();
    currentFile_.clear();
    currentRtf_ = true;
    EncodingMenu->setEnabled(false);
    KeepLineBreaksAction->setVisible(false);
    RichEdit1->document()->setModified(false);
    ShowCaption();
    ShowCursorFormat();
}

// A text read in the wrong code page is read again in the one the user
// names; the editor's own context menu gets the choice.
void TForm1::BuildEncodingMenu() {
    EncodingMenu = new QMenu(tr("Reopen with encoding"), this);
    EncodingMenu->setObjectName("EncodingMenu");
    EncodingMenu->setEnabled(false);  // until a file is loaded
    for (const QString& encoding : app::KnownEncodings()) {
        QAction* action = EncodingMenu->addAction(encoding);
        action->setObjectName("ReopenAs-" + encoding);
        connect(action, &QAction::triggered, this,
                [this, encoding] { app::RunHandler([&] { ReopenWithEncoding(encoding); }); });
    }
    KeepLineBreaksAction = new QAction(tr("Сохранять переводы строк"), this);
    KeepLineBreaksAction->setObjectName("KeepLineBreaks");
    KeepLineBreaksAction->setCheckable(true);
    KeepLineBreaksAction->setVisible(false);  // until a hard-wrapped text is loaded
    KeepLineBreaksAction->setToolTip(tr("Read the text again with every line break it has"));
    connect(KeepLineBreaksAction, &QAction::triggered, this,
            [this](bool keep) { app::RunHandler([&] { ReopenKeepingLineBreaks(keep); }); });
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RichEdit1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const std::unique_ptr<QMenu> menu(RichEdit1->createStandardContextMenu(at));
        menu->addSeparator();
        menu->addMenu(EncodingMenu);
        menu->addAction(KeepLineBreaksAction);
        menu->exec(RichEdit1->viewport()->mapToGlobal(at));
    });
}

bool TForm1::SaveFile() {
    if (currentFile_.isEmpty()) return SaveWithDialog();
    return SaveTo(currentFile_, currentRtf_);
}

bool TForm1::SaveWithDialog() {
    const QString fileName = RunSaveDialog();
    if (fileName.isEmpty()) return false;
    return SaveTo(fileName, fileName.endsWith(".rtf", Qt::CaseInsensitive));
}

bool TForm1::SaveTo(const QString& fileName, bool rtf) {
    if (!rtf && (app::HasFormatting(*RichEdit1->document()) || RichEdit1->Color() != QColor(Qt::white)) &&
        app::Ask(app::TextOf(messages::Id::FormattingLost), QMessageBox::Save | QMessageBox::Cancel, {}) !=
            QMessageBox::Save)
        return false;
    SaveDocument(fileName, rtf);
    RichEdit1->document()->setModified(false);
    currentFile_ = fileName;
    currentRtf_ = rtf;
    lastFolder_ = QFileInfo(fileName).absolutePath();
    AddRecentFile(fileName);
    ShowCaption();
    return true;
}

void TForm1::SaveDocument(const QString& fileName, bool rtf) {
    // The background is written only when it is not the plain white one.
    const QColor background = RichEdit1->Color();
    app::SaveDocument(*RichEdit1->document(), fileName, rtf,
                      background == QColor(Qt::white) ? std::nullopt : std::optional<QColor>(background));
}

bool TForm1::MaybeSave() {
    if (!RichEdit1->document()->isModified()) return true;
    switch (app::Ask(app::TextOf(messages::Id::TextChanged),
                     QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, {})) {
        case QMessageBox::Save: return SaveFile();
        case QMessageBox::Discard: return true;
        default: return false;
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A running conversion stops after the page it has written: the pages
    // stay whole and no more are written, whatever is answered next.
    if (Converting()) {
        stopRequested_ = true;
        EndConversion();
    }
    if (layingOut_) stopRequested_ = true;  // the layout ends after its current piece
    // A failed save is shown and keeps the window open with its text.
    bool close = false;
    app::RunHandler([&] { close = MaybeSave(); });
    if (close)
        event->accept();
    else
        event->ignore();
}

QStringList TForm1::RecentFiles() const { return app::ReadRecentFiles(RecentFilesPath); }

void TForm1::AddRecentFile(const QString& fileName) {
    app::AddRecentFile(RecentFilesPath, fileName);
    FillRecentMenu();  // enabled as soon as it holds an entry
}

void TForm1::OpenPageFolder() {
    if (!pageFolder_.isEmpty()) OpenUrl(QUrl::fromLocalFile(pageFolder_));
}

// ---- formatting ---------------------------------------------------------------------

void TForm1::SetFontFamily() {
    QTextCharFormat format;
    format.setFontFamilies({AdvFontSelector1->currentText()});
    RichEdit1->mergeCurrentCharFormat(format);
}

void TForm1::SetFontSize() {
    bool ok = false;
    const double points = AdvOfficeFontSizeSelector1->currentText().toDouble(&ok);
    if (!ok || points <= 0) return;  // the editor takes what it can
    QTextCharFormat format;
    format.setFontPointSize(points);
    RichEdit1->mergeCurrentCharFormat(format);
}

// Reads the style set the editor reports for the selection (that of its first
// character, or of the text typed next), adds or removes the button's style,
// and writes the whole set back. The buttons show that same set (see
// ShowCursorFormat), so a click always flips what the user sees.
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

void TForm1::Align(Qt::Alignment alignment) { RichEdit1->setAlignment(alignment); }

void TForm1::SetTextColour() {
    QTextCharFormat format;
    format.setForeground(AdvOfficeColorSelector2->SelectedColor());
    RichEdit1->mergeCurrentCharFormat(format);
}

void TForm1::SetBackgroundColour() {
    RichEdit1->SetColor(AdvOfficeColorSelector1->SelectedColor());
    RichEdit1->document()->setModified(true);  // the background is saved with the text
}
