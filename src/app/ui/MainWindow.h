// The main window: a rich text editor under a dock of three tool bars. While
// a conversion runs it becomes one page in the top-left corner of the screen
// and shows each page as the page engine renders it.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QWidget>

#include <functional>
#include <memory>

#include "PageView.h"
#include "RichEdit.h"
#include "Widgets.h"

class PageEngine;
class PageConversion;
class PageBook;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    TAdvDockPanel* AdvDockPanel1;
    QToolBar* AdvToolBar1;
    QToolBar* AdvToolBar2;
    QToolBar* AdvToolBar3;
    TAdvGlowButton* AdvGlowButton8;   // Open
    TAdvGlowButton* AdvGlowButton9;   // Save
    TAdvGlowButton* AdvGlowButton12;  // Settings
    TAdvGlowButton* AdvGlowButton7;   // hidden: the page capture loop
    QFontComboBox* AdvFontSelector1;
    QComboBox* AdvOfficeFontSizeSelector1;
    TAdvGlowButton* AdvGlowButton2;                    // bold
    TAdvGlowButton* AdvGlowButton3;                    // italic
    TAdvGlowButton* AdvGlowButton1;                    // underline
    TAdvGlowButton* AdvGlowButton5;                    // align left
    TAdvGlowButton* AdvGlowButton6;                    // centre
    TAdvGlowButton* AdvGlowButton4;                    // align right
    TAdvOfficeColorSelector* AdvOfficeColorSelector1;  // editor background
    TAdvOfficeColorSelector* AdvOfficeColorSelector2;  // text colour
    TAdvGlowButton* AdvGlowButton11;                   // Settings
    TAdvGlowButton* AdvGlowButton13;                   // the File menu
    TRichEdit* RichEdit1;
    TPageView* PageView1;  // in the editor's place while converting

    // Every command is an action with its picture, shortcut and tooltip; the
    // buttons above show them. The two Settings buttons share one action.
    QAction* OpenAction;
    QAction* SaveAction;
    QAction* SettingsAction;
    QAction* QuitAction;
    QAction* BoldAction;
    QAction* ItalicAction;
    QAction* UnderlineAction;
    QAction* AlignLeftAction;
    QAction* CentreAction;
    QAction* AlignRightAction;
    QAction* OpenPageFolderAction;  // enabled once a page has been written
    QMenu* FileMenu;                // Open, Recent files, Save, page folder, Settings, Quit
    QMenu* RecentMenu;
    // The two dialogs are made afresh each time: a file dialog left standing
    // keeps watching its folder, and a conversion writing thousands of pages
    // there would feed it every one of them.
    std::unique_ptr<QFileDialog> OpenDialog1();
    std::unique_ptr<QFileDialog> SaveDialog1();

    // Looks of the window.
    void StartupLook();
    void CaptureLayout(int width, int height);
    void RestoredLook();
    bool Frameless() const;

    // Convert after Apply: checks the page size and series name, takes a
    // snapshot of the editor's document for the page engine, makes the
    // capture layout and runs the page loop. Raises before the window
    // changes when the conversion cannot start.
    void ConvertPages();
    // The page loop: writes the engine's pages one by one, each shown as it
    // is written, until the last or until StopConversion.
    void AdvGlowButton7Click();
    bool Converting() const { return conversion_ != nullptr; }
    // Ends the running conversion after the current page.
    void StopConversion() { stopRequested_ = Converting(); }

    // File commands.
    void AdvGlowButton8Click();
    bool OpenDialog1CanClose(const QString& fileName);
    void AdvGlowButton9Click();
    // Save with the dialog; false when cancelled (by the dialog or by the
    // plain-text question).
    bool SaveWithDialog();
    // Before the text is replaced or the window closes: asks whether to save
    // changed text. False when the user cancels.
    bool MaybeSave();
    // Open a file of the recent list, or a dropped one, as Open does.
    void OpenFile(const QString& fileName);
    QStringList RecentFiles() const;
    void OpenPageFolder();
    void AdvGlowButton11Click();
    void AdvGlowButton12Click();
    // Replaces the editor's content with the file's, read by the reader its
    // kind asks for; an encoding (utf-8, windows-1251, koi8-r, cp866, ...)
    // overrides the one the text points to.
    void LoadDocument(const QString& fileName, const QString& encoding = QString());
    // The last file loaded, read again in the encoding.
    void ReopenWithEncoding(const QString& encoding);
    // "Reopen with encoding", in the editor's context menu.
    QMenu* EncodingMenu = nullptr;
    // Writes the editor's text as RTF or as plain UTF-8 text.
    void SaveDocument(const QString& fileName, bool rtf);

    // Formatting commands.
    void AdvFontSelector1Select();
    void AdvOfficeFontSizeSelector1Select();
    void AdvGlowButton2Click();
    void AdvGlowButton3Click();
    void AdvGlowButton1Click();
    void AdvGlowButton5Click();
    void AdvGlowButton6Click();
    void AdvGlowButton4Click();
    void AdvOfficeColorSelector2SelectColor();
    void AdvOfficeColorSelector1SelectColor();

    // Dialog runners; tests replace them. Empty means cancelled.
    std::function<QString()> RunOpenDialog;
    std::function<QString()> RunSaveDialog;
    // A question with the given buttons, answered by the one returned.
    std::function<QMessageBox::StandardButton(const QString& text, QMessageBox::StandardButtons buttons)> Ask;
    // Shows a folder in the file manager.
    std::function<void(const QUrl& folder)> OpenUrl;
    // The recent files list: an INI file in the user's configuration folder.
    QString RecentFilesPath;

signals:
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
    QString loadedFile_;
    void ToggleStyle(TAdvGlowButton* button);
    void Centre();
    void WaitUntilExposed();
    void SetOuterSize(int width, int height);
    QString pageFolder_;  // of the last page written
    void EndConversion();
    void SetCommandsEnabled(bool on);
    // Destroyed conversion first, then the engine it reads.
    std::unique_ptr<PageEngine> engine_;
    std::unique_ptr<PageConversion> conversion_;
    std::unique_ptr<PageBook> book_;  // the pages so far, when a CBZ is asked for
    bool stopRequested_ = false;
};

extern TForm1* Form1;
