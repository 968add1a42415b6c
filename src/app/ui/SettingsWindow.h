// The settings window: page size, series name, folder and speed of a
// conversion, kept in config.ini (see ChooseConfigPath); Apply and Convert.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "Widgets.h"

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* Label1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    TAdvSpinEdit* AdvSpinEdit1;
    QLabel* Label3;
    TAdvSpinEdit* AdvSpinEdit2;
    QLabel* Label4;
    QLineEdit* Edit1;
    QLabel* Label2;
    TAdvDirectoryEdit* AdvDirectoryEdit1;
    QLabel* Label5;
    QLabel* Label6;
    TAdvSpinEdit* AdvSpinEdit3;
    QLabel* Label7;
    QPushButton* AdvGlowButton2;    // Apply
    QPushButton* AdvGlowButton1;    // Convert
    QPushButton* AdvGlowButton3;    // Stop: ends the running conversion after the current page
    QProgressBar* AdvProgressBar1;  // the running conversion's pages
    QPlainTextEdit* Memo1;          // the lines of config.ini
    QLabel* LabelPages;             // "Страница N из M" while converting, the count after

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
    QCheckBox* CheckBox3;         // a CBZ of the pages

    // Loads config.ini into the controls; runs each time the window is shown.
    void FormShow();
    // Apply: writes config.ini and fills the conversion settings.
    void AdvGlowButton2Click();
    // Convert: Apply, then the page conversion in the main window.
    void AdvGlowButton1Click();

    QString ConfigPath() const { return configPath_; }
    void SetConfigPath(const QString& path) { configPath_ = path; }
    // Stop: ends the running conversion after the current page.
    void AdvGlowButton3Click();
    // Esc: Stop while a conversion runs, else hides the window.
    void EscapePressed();
    // Shows the second page (checked) or the first.
    void AdvGlowButton4Click(bool checked);
    // A device size chosen: the custom size fields take it.
    void ComboBox1Change(int index);
    void ShowConversionStarted(int files);
    void ShowPagesWritten(int pages, int files);
    void ShowConversionEnded(int pages, bool stopped);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitTexts();
    QStringList MemoLines() const;
    void SetMemoLines(const QStringList& lines);
    void SetConverting(bool on);
    void BuildSecondPage();
    void ShowPreferences();
    void ApplyPreferences();
    QString configPath_;
    bool centred_ = false;
};

extern TForm2* Form2;
