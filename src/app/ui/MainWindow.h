// The main window: a rich text editor under a dock of three tool bars. While
// a conversion runs it becomes one page in the top-left corner of the screen
// and shows each page as the page engine renders it.
#pragma once

#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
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
    TAdvGlowButton* AdvGlowButton2;  // bold
    TAdvGlowButton* AdvGlowButton3;  // italic
    TAdvGlowButton* AdvGlowButton1;  // underline
    TAdvGlowButton* AdvGlowButton5;  // align left
    TAdvGlowButton* AdvGlowButton6;  // centre
    TAdvGlowButton* AdvGlowButton4;  // align right
    TAdvOfficeColorSelector* AdvOfficeColorSelector1;  // editor background
    TAdvOfficeColorSelector* AdvOfficeColorSelector2;  // text colour
    TAdvGlowButton* AdvGlowButton11;  // Settings
    TRichEdit* RichEdit1;
    TPageView* PageView1;  // in the editor's place while converting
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
    void AdvGlowButton11Click();
    void AdvGlowButton12Click();
    // Replaces the editor's content with the file's (RTF or plain text).
    void LoadDocument(const QString& fileName);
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

signals:
    void ConversionStarted(int files);
    // files: what the conversion writes when it runs to the end.
    void PageWritten(const QString& path, int pagesInThisConversion, int files);
    void ConversionEnded(int pagesWritten, bool stopped);

private:
    void BuildToolBars();
    void ToggleStyle(TAdvGlowButton* button);
    void Centre();
    void WaitUntilExposed();
    void SetOuterSize(int width, int height);
    void EndConversion();
    // Destroyed conversion first, then the engine it reads.
    std::unique_ptr<PageEngine> engine_;
    std::unique_ptr<PageConversion> conversion_;
    std::unique_ptr<PageBook> book_;  // the pages so far, when a CBZ is asked for
    bool stopRequested_ = false;
};

extern TForm1* Form1;
