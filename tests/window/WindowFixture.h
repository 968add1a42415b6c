// Shared set-up of the window tests: both windows, a config.ini and a page
// folder of their own, error boxes and questions recorded instead of shown.
#pragma once

#include "Application.h"
#include "pages/ConversionSettings.h"
#include "pages/PageFiles.h"
#include "ui/MainWindow.h"
#include "ui/SettingsWindow.h"
#include "ui/Windows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Real key presses to the window that has the focus, through the X server
// (the desktop tests).
inline bool PressKeys(const QString& keys) {
    return QProcess::execute("xdotool", {"key", "--clearmodifiers", keys}) == 0;
}

// Brings the window to the front with the focus, as a user's click does.
inline void FocusWindow(QWidget* window) {
    window->raise();
    window->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 5000);
}

struct WindowFixture {
    QTemporaryDir dir;
    QStringList errors;
    QStringList questions;
    QMessageBox::StandardButton answer = QMessageBox::Discard;  // to every question
    QList<app::ButtonNames> buttonNames;                        // of every question
    QList<QUrl> openedUrls;
    // Owned here; Form1 and Form2 point at them while they live.
    std::unique_ptr<TForm1> mainWindow;
    std::unique_ptr<TForm2> settingsWindow;

    void Create() {
        // The program's preferences go to a folder of the test's own.
        qputenv("XDG_CONFIG_HOME", dir.filePath("xdg").toUtf8());
        app::ShowError = [this](const QString& m) { errors.append(m); };
        mainWindow = std::make_unique<TForm1>();
        Form1 = mainWindow.get();
        settingsWindow = std::make_unique<TForm2>(dir.filePath("config.ini"));
        Form2 = settingsWindow.get();
        app::ConnectWindows(*Form1, *Form2);
        Form1->RecentFilesPath = dir.filePath("recent-files.ini");
        app::Ask = [this](const QString& text, QMessageBox::StandardButtons, const app::ButtonNames& names) {
            questions.append(text);
            buttonNames.append(names);
            return answer;
        };
        Form1->OpenUrl = [this](const QUrl& url) { openedUrls.append(url); };
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }
    // The settings window made again, reading and writing config.ini at path.
    void UseConfigPath(const QString& path) {
        settingsWindow = std::make_unique<TForm2>(path);
        Form2 = settingsWindow.get();
        app::ConnectWindows(*Form1, *Form2);
    }
    // The page loop runs from the event loop: until the conversion has ended.
    static void WaitForConversion(int timeoutMs = 120000) { QTRY_VERIFY_WITH_TIMEOUT(!Form1->Converting(), timeoutMs); }
    void Destroy() {
        questions.clear();
        buttonNames.clear();
        answer = QMessageBox::Discard;
        openedUrls.clear();
        settingsWindow.reset();
        mainWindow.reset();
        Form1 = nullptr;
        Form2 = nullptr;
    }
    void WriteConfig(const QByteArray& bytes) {
        QFile file(dir.filePath("config.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray ReadConfig() {
        QFile file(dir.filePath("config.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Settings for a conversion into a fresh folder.
    QString PrepareConversion(const QString& series, int width = 240, int height = 320) {
        const QString folder = dir.filePath("pages-" + series + QString::number(++folders_));
        QDir().mkpath(folder);
        Form2->RadioButton3->setChecked(true);
        Form2->AdvSpinEdit1->setValue(width);
        Form2->AdvSpinEdit2->setValue(height);
        Form2->Edit1->setText(series);
        Form2->AdvDirectoryEdit1->SetText(folder);
        Form2->AdvSpinEdit3->setValue(0);
        return folder;
    }

private:
    int folders_ = 0;
};
