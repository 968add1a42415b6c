// The settings window: page size, series name, folder and speed of a
// conversion, kept in config.ini (see ChooseConfigPath); Apply and Convert.
//
// The controls and handlers keep the design's names (src/app/ui/README.md
// has the table of them and their roles): each handler only calls the
// function named for what it does. The window knows nothing of the main
// window: Convert hands its conversion on with ConvertRequested, Stop with
// StopRequested, and the Show... slots follow a running conversion; they are
// wired where both windows are made (Windows.h).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSize>
#include <QWidget>

#include "Widgets.h"
#include "pages/ConversionRequest.h"

class TForm2 : public QWidget {
    Q_OBJECT
public:
    // configPath: where config.ini is read and written (the program's
    // DefaultConfigPath(); a test's own file).
    explicit TForm2(const QString& configPath = DefaultConfigPath(), QWidget* parent = nullptr);

    // config.ini beside the program, or in the user's folder (ConfigFile.h).
    static QString DefaultConfigPath();

    // ---- the design's controls ----
    QLabel* Label1;                        // "Размер изображений:", heading of the size choice
    QRadioButton* RadioButton1;            // page size 240 x 320
    QRadioButton* RadioButton2;            // page size 226 x 218
    QRadioButton* RadioButton3;            // a custom page size, from the next two fields
    TAdvSpinEdit* AdvSpinEdit1;            // custom page width
    QLabel* Label3;                        // "х" between width and height
    TAdvSpinEdit* AdvSpinEdit2;            // custom page height
    QLabel* Label4;                        // "Имя серии снимков:", heading of the series name
    QLineEdit* Edit1;                      // series name
    QLabel* Label2;                        // "Папка сохранения:", heading of the folder
    TAdvDirectoryEdit* AdvDirectoryEdit1;  // save folder, typed or chosen
    QLabel* Label5;                        // "Скорость:", heading of the speed
    QLabel* Label6;                        // "1 стр. за", before the speed field
    TAdvSpinEdit* AdvSpinEdit3;            // speed: milliseconds of pause per page
    QLabel* Label7;                        // "мсек.", after the speed field
    QPushButton* AdvGlowButton2;           // Apply
    QPushButton* AdvGlowButton1;           // Convert
    QPlainTextEdit* Memo1;                 // hidden: the lines of config.ini as read and written

    // ---- the program's own controls ----
    QPushButton* AdvGlowButton3;    // Stop: ends the running conversion after the current page
    QProgressBar* AdvProgressBar1;  // the running conversion's pages
    QLabel* LabelPages;             // "Страница N из M" while converting, the count after
    QLabel* LabelNext;              // the number of the next page file
    QPushButton* AdvGlowButton5;    // «Начать с 1600»: the next conversion numbers from 1600 again
    // The second page, «Дополнительно», over the upper part of the first
    // (whose controls keep their places); the speed and the buttons stay in view.
    QPushButton* AdvGlowButton4;  // switches between the two pages
    QWidget* Panel1;              // the second page
    QComboBox* ComboBox1;         // device sizes; choosing one sets the custom size
    QComboBox* ComboBox2;         // page palette, in PagePalette's order
    QSpinBox* SpinBox1;           // margin, pixels
    QSpinBox* SpinBox2;           // line spacing, percent
    QCheckBox* CheckBox1;         // crisp text
    QCheckBox* CheckBox2;         // hyphenation
    QCheckBox* CheckBox3;         // a CBZ book of the pages
    QSpinBox* SpinBox3;           // body text size, points; its lowest value reads "default" (0)

    // ---- the design's handlers: each calls the function of its role ----
    void FormShow() { LoadConfig(); }
    void AdvGlowButton2Click() { Apply(); }
    void AdvGlowButton1Click() { Convert(); }
    // The program's own controls' handlers.
    void AdvGlowButton3Click() { emit StopRequested(); }
    void AdvGlowButton4Click(bool checked) { ShowSecondPage(checked); }
    void ComboBox1Change(int index) { ChooseDeviceSize(index); }
    void AdvGlowButton5Click() { RestartNumbering(); }

    // ---- what the window does ----
    // Reads config.ini into the size, series name and folder fields, and the
    // preferences into the second page; runs each time the window is shown.
    void LoadConfig();
    // Writes config.ini and the preferences, fills the process-wide record
    // (ConversionSettings) and returns the conversion the fields ask for.
    ConversionRequest Apply();
    // Apply, then hands the conversion to the main window. A series converted
    // into the same folder before in this run asks first whether to replace
    // it (numbering from 1600 again) or go on numbering.
    void Convert();
    // The next conversion numbers its pages from 1600 again.
    void RestartNumbering();
    // Esc, when no drop-down or popup of the window took it: Stop while a
    // conversion runs, else hides the window.
    void EscapePressed();
    // The page size the fields ask for, or config.ini's before the window
    // was first shown (read quietly; the fields' when it cannot be read).
    QSize ChosenPageSize() const;
    void ShowSecondPage(bool shown);
    // A device size chosen: the custom size fields take it.
    void ChooseDeviceSize(int index);
    QString ConfigPath() const { return configPath_; }

public slots:
    // Shows the window, or brings it to the front when it is shown.
    void ShowSettings();
    // A running conversion's progress, and its end; before its first page,
    // the layout (Stop ends it).
    void ShowLayoutStarted();
    void ShowConversionStarted(int files);
    void ShowPagesWritten(int pages, int files);
    void ShowConversionEnded(int pages, bool stopped);

signals:
    void ConvertRequested(const ConversionRequest& request);
    void StopRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FitTexts();
    QStringList MemoLines() const;
    void SetMemoLines(const QStringList& lines);
    void SetConverting(bool on);
    void BuildSecondPage();
    void ShowPreferences();
    // Saves the second page's choices and puts them into the request.
    void ApplyPreferences(ConversionRequest& request);
    void ShowNextPageNumber();
    const QString configPath_;
    bool centred_ = false;
    bool converting_ = false;
    bool loaded_ = false;  // the fields have been set from config.ini once
    // "folder/series" of the conversions started in this run, and of the
    // one asked for last.
    QSet<QString> convertedSeries_;
    QString requestedSeries_;
};

extern TForm2* Form2;  // the settings window, as the design names it (made in main.cpp)
