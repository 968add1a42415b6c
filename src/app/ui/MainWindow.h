// The main window: a rich text editor under a dock of three tool bars. While
// a conversion runs it becomes one page in the top-left corner of the
// screen's work area and shows each page as the page engine renders it.
//
// The controls and handlers keep the design's names (src/app/ui/README.md
// has the table of them and their roles): each handler only calls the
// function named for what it does, and the rest of the program calls those.
// The window knows nothing of the settings window: it asks for it with
// SettingsRequested and takes its conversions through ConvertPages, wired
// where both are made (Windows.h).
#pragma once

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <functional>
#include <memory>

#include "PageView.h"
#include "RichEdit.h"
#include "Widgets.h"
#include "documents/TextReflow.h"
#include "pages/ConversionRequest.h"

class PageEngine;
class PageConversion;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- the design's controls ----
    TAdvDockPanel* AdvDockPanel1;                      // the tool bar dock; hidden while converting
    QToolBar* AdvToolBar1;                             // file tool bar: open, save, settings
    QToolBar* AdvToolBar2;                             // format tool bar: font, size, styles, alignment, colours
    QToolBar* AdvToolBar3;                             // settings and the File menu
    TAdvGlowButton* AdvGlowButton8;                    // Open
    TAdvGlowButton* AdvGlowButton9;                    // Save
    TAdvGlowButton* AdvGlowButton12;                   // Settings (shares SettingsAction with AdvGlowButton11)
    TAdvGlowButton* AdvGlowButton7;                    // hidden: its click runs the page loop
    QFontComboBox* AdvFontSelector1;                   // font of the selection
    QComboBox* AdvOfficeFontSizeSelector1;             // font size of the selection, in points
    TAdvGlowButton* AdvGlowButton2;                    // bold
    TAdvGlowButton* AdvGlowButton3;                    // italic
    TAdvGlowButton* AdvGlowButton1;                    // underline
    TAdvGlowButton* AdvGlowButton5;                    // align left
    TAdvGlowButton* AdvGlowButton6;                    // centre
    TAdvGlowButton* AdvGlowButton4;                    // align right
    TAdvOfficeColorSelector* AdvOfficeColorSelector1;  // background colour of the whole editor (and the pages)
    TAdvOfficeColorSelector* AdvOfficeColorSelector2;  // text colour of the selection
    TAdvGlowButton* AdvGlowButton11;                   // Settings
    TRichEdit* RichEdit1;                              // the editor; its document is what the pages show
    // Made afresh each time they are shown: a file dialog left standing keeps
    // watching its folder, and a conversion writing thousands of pages there
    // would feed it every one of them.
    std::unique_ptr<QFileDialog> OpenDialog1();  // the open dialog
    std::unique_ptr<QFileDialog> SaveDialog1();  // the save dialog

    // ---- the program's own controls ----
    TAdvGlowButton* AdvGlowButton13;  // the File menu
    TPageView* PageView1;             // in the editor's place while converting: the page being written
    // Every command is an action with its picture, shortcut and tooltip; the
    // buttons above show them. The two Settings buttons share one action.
    QAction* NewAction;
    QAction* OpenAction;
    QAction* SaveAction;
    QAction* SaveAsAction;
    QAction* SettingsAction;
    QAction* QuitAction;
    QAction* BoldAction;
    QAction* ItalicAction;
    QAction* UnderlineAction;
    QAction* AlignLeftAction;
    QAction* CentreAction;
    QAction* AlignRightAction;
    QAction* OpenPageFolderAction;  // enabled once a page has been written
    QMenu* FileMenu;                // New, Open, Recent files, Save, Save As, page folder, Settings, Quit
    QMenu* RecentMenu;
    QMenu* EncodingMenu = nullptr;  // "Reopen with encoding", in the editor's context menu
    // In the context menu too, for plain text whose hard-wrapped lines were
    // joined at Open: checked, the file is read again with its line breaks.
    QAction* KeepLineBreaksAction = nullptr;

    // ---- the design's handlers: each calls the function of its role ----
    void AdvGlowButton7Click() { RunPageLoop(); }
    void AdvGlowButton8Click() { OpenWithDialog(); }
    bool OpenDialog1CanClose(const QString& fileName) {  // the dialog may close: the file is loaded
        OpenFile(fileName);
        return true;
    }
    void AdvGlowButton9Click() { SaveFile(); }
    void AdvGlowButton11Click() { ShowSettingsWindow(); }
    void AdvFontSelector1Select() { SetFontFamily(); }
    void AdvOfficeFontSizeSelector1Select() { SetFontSize(); }
    void AdvGlowButton2Click() { ToggleStyle(AdvGlowButton2); }
    void AdvGlowButton3Click() { ToggleStyle(AdvGlowButton3); }
    void AdvGlowButton1Click() { ToggleStyle(AdvGlowButton1); }
    void AdvGlowButton5Click() { Align(Qt::AlignLeft | Qt::AlignAbsolute); }
    void AdvGlowButton6Click() { Align(Qt::AlignHCenter); }
    void AdvGlowButton4Click() { Align(Qt::AlignRight | Qt::AlignAbsolute); }
    void AdvOfficeColorSelector2SelectColor() { SetTextColour(); }
    void AdvOfficeColorSelector1SelectColor() { SetBackgroundColour(); }

    // ---- looks of the window ----
    void StartupLook();
    void CaptureLayout(int width, int height);
    void RestoredLook();
    bool Frameless() const;

    // ---- conversion ----
    // The settings window's Convert: checks the page size and series name,
    // takes a snapshot of the editor's document for the page engine, makes
    // the capture layout and runs the page loop. Raises before the window
    // changes when the conversion cannot start; one at a time. The layout
    // of a long text lets the window's events run between its pieces, so
    // Esc, Stop and closing the window end it too.
    void ConvertPages(const ConversionRequest& request);
    // The page loop: starts writing the engine's pages one by one from the
    // event loop (a timer), each shown as it is written, until the last or
    // until StopConversion; every command in between sees a whole page
    // written. After each page the process-wide record (ConversionSettings)
    // gets the running state.
    void RunPageLoop();
    bool Converting() const { return conversion_ != nullptr; }
    // Ends the running conversion after the current page (the page written
    // last is whole), or its layout after the current piece.
    void StopConversion();

    // ---- file commands ----
    // Open: asks over changed text, then the open dialog.
    void OpenWithDialog();
    // Loads the file into the editor and puts it first in the recent files.
    void OpenFile(const QString& fileName);
    // A file of the recent list, or a dropped one: asks over changed text first.
    void OpenFileAfterAsking(const QString& fileName);
    // Save: into the current file, in its own form (RTF or plain text), once
    // the text has one; else as SaveWithDialog. False when cancelled.
    bool SaveFile();
    // Save As: the dialog proposes the current name and folder (or the last
    // folder used); false when cancelled (by the dialog or by the
    // plain-text question).
    bool SaveWithDialog();
    // New: asks over changed text, then an empty untitled text.
    void NewDocument();
    // Before the text is replaced or the window closes: asks whether to save
    // changed text. False when the user cancels.
    bool MaybeSave();
    QStringList RecentFiles() const;
    void OpenPageFolder();
    void ShowSettingsWindow() { emit SettingsRequested(); }
    // Replaces the editor's content with the file's, read by the reader its
    // kind asks for, for the settings' page size (a book's @media rules and
    // margins); an encoding (utf-8, windows-1251, koi8-r, cp866, ...)
    // overrides the one the text points to; Reflow::Off keeps the lines of
    // hard-wrapped plain text.
    void LoadDocument(const QString& fileName, const QString& encoding = QString(),
                      app::Reflow reflow = app::Reflow::Auto);
    // The last file loaded, read again in the encoding.
    void ReopenWithEncoding(const QString& encoding);
    // The last file loaded, read again with its line breaks kept (or joined).
    void ReopenKeepingLineBreaks(bool keep);
    // Where the page size of Open comes from: the settings window's
    // (wired in Windows.cpp); none, an unknown page.
    void SetPageSizeSource(std::function<QSize()> source) { pageSize_ = std::move(source); }
    // The file Save writes into; empty while it has none.
    QString CurrentFile() const { return currentFile_; }
    // Writes the editor's text as RTF or as plain UTF-8 text.
    void SaveDocument(const QString& fileName, bool rtf);

    // ---- formatting commands ----
    void SetFontFamily();                      // the font selector's font
    void SetFontSize();                        // the size selector's size
    void ToggleStyle(TAdvGlowButton* button);  // bold, italic or underline, as the button shows
    void Align(Qt::Alignment alignment);       // the paragraphs the selection touches
    void SetTextColour();                      // the text colour selector's colour
    void SetBackgroundColour();                // the background selector's colour

    // ---- what the window asks of the desktop ----
    // The program's own are installed by the constructor; tests put theirs.
    // The dialogs: empty means cancelled.
    std::function<QString()> RunOpenDialog;
    std::function<QString()> RunSaveDialog;
    // Shows a folder in the file manager.
    std::function<void(const QUrl& folder)> OpenUrl;
    // The recent files list: an INI file in the user's configuration folder.
    QString RecentFilesPath;

signals:
    void SettingsRequested();
    // The document is being laid out for the pages; ConversionStarted or
    // ConversionEnded follows.
    void LayoutStarted();
    void ConversionStarted(int files);
    // files: what the conversion writes when it runs to the end.
    void PageWritten(const QString& path, int pagesInThisConversion, int files);
    void ConversionEnded(int pagesWritten, bool stopped);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void InstallDialogRunners();
    void BuildActions();
    void BuildToolBars();
    void BuildFileMenu();
    void FillRecentMenu();
    void AddRecentFile(const QString& fileName);
    // Makes the tool bar and the boxes show the format at the cursor.
    void ShowCursorFormat();
    void BuildEncodingMenu();
    void Centre();
    void WaitUntilExposed();
    void SetOuterSize(int width, int height);
    void EndConversion();
    // One pass of the page loop: the next page, or the end.
    void WriteNextPage();
    bool SaveTo(const QString& fileName, bool rtf);
    // Reads the file into the editor for that page size; Open's and Reopen's road.
    void ReadFile(const QString& fileName, const QString& encoding, app::Reflow reflow, const QSize& page);
    void ShowCaption();
    QSize PageSizeForOpen() const { return pageSize_ ? pageSize_() : QSize(); }
    void SetCommandsEnabled(bool on);

    QString loadedFile_;  // read at Open, for Reopen
    QString loadedEncoding_;
    app::Reflow loadedReflow_ = app::Reflow::Auto;
    QSize loadedPage_;     // the page size it was read for
    QString currentFile_;  // Save writes here; empty: untitled, a book, or joined lines
    bool currentRtf_ = true;
    QString lastFolder_;  // of the last file opened or saved
    std::function<QSize()> pageSize_;
    QTimer* pageTimer_;
    QString pageFolder_;         // of the last page written
    ConversionRequest request_;  // of the running conversion
    // Destroyed conversion first, then the engine it reads.
    std::unique_ptr<PageEngine> engine_;
    std::unique_ptr<PageConversion> conversion_;
    bool stopRequested_ = false;
    bool layingOut_ = false;
};

extern TForm1* Form1;  // the main window, as the design names it (made in main.cpp)
