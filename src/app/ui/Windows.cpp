/*
 * Wires the main and settings windows together in one function: requests travel from the settings
 * window to the main one, and the conversion's progress comes back the other way.
 */
#include "Windows.h"

#include "Application.h"
#include "MainWindow.h"
#include "SettingsWindow.h"

namespace app {

// Call it once, since a second call would deliver each signal twice. The page size source keeps a
// reference to settings, which must live as long as main may ask it.
void ConnectWindows(TForm1& main, TForm2& settings) {
    QObject::connect(&main, &TForm1::SettingsRequested, &settings, &TForm2::ShowSettings);
    // Open reads a book for the page size the settings ask for.
    main.SetPageSizeSource([&settings] { return settings.ChosenPageSize(); });
    // Naming main as context drops the connection when main is destroyed.
    QObject::connect(&settings, &TForm2::ConvertRequested, &main,
                     [&main](const ConversionRequest& request) { RunHandler([&] { main.ConvertPages(request); }); });
    QObject::connect(&settings, &TForm2::StopRequested, &main, &TForm1::StopConversion);
    QObject::connect(&main, &TForm1::LayoutStarted, &settings, &TForm2::ShowLayoutStarted);
    QObject::connect(&main, &TForm1::ConversionStarted, &settings, &TForm2::ShowConversionStarted);
    QObject::connect(&main, &TForm1::PageWritten, &settings,
                     [&settings](const QString&, int pages, int files) { settings.ShowPagesWritten(pages, files); });
    QObject::connect(&main, &TForm1::ConversionEnded, &settings, &TForm2::ShowConversionEnded);
}

}  // namespace app
