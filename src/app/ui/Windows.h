// The two windows, wired to each other where they are made: neither includes
// the other's header or reaches it through a global.
#pragma once

class TForm1;
class TForm2;

namespace app {

// The main window's Settings buttons show the settings window; its Convert
// and Stop run and stop the main window's conversion, whose progress and end
// the settings window shows. An error that leaves Convert goes to the error
// box, as a handler's does.
void ConnectWindows(TForm1& main, TForm2& settings);

}  // namespace app
