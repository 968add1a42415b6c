// The main window's actions, its three tool bars and the File menu, and the
// tool bar following the format at the cursor.
#include "MainWindow.h"

#include "Application.h"

#include <QActionGroup>
#include <QFileInfo>
#include <QTextBlock>

namespace {

// "Bold (Ctrl+B)": the shortcut in the tooltip, in the platform's own words.
QString TipWithShortcut(const QString& text, const QKeySequence& keys) {
    // Both markers are filled in one call, so a percent sign with a digit in the text is not taken
    // for a marker. NativeText gives the key names as the platform writes them, which is for
    // display only.
    return QString("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText));
}

}  // namespace

// Has to run before BuildToolBars and BuildFileMenu, which both hand these action pointers on. The
// window is the parent of the actions and so deletes them.
void TForm1::BuildActions() {
    // The icon name serves as the object name too. A null handler leaves the action unconnected,
    // and the caller connects it afterwards.
    auto action = [this](const QString& iconName, const QString& text, const QKeySequence& keys, bool toggle,
                         void (TForm1::*handler)()) {
        auto* a = new QAction(ThemeIcon(iconName), text, this);
        a->setObjectName(iconName);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setToolTip(TipWithShortcut(text, keys));
        // A checkable action flips its state before it emits triggered, so a handler that looks at
        // the button sees the new state, not the old one.
        a->setCheckable(toggle);
        // Being in the window's actions() is also what lets SetCommandsEnabled switch the command
        // off while a conversion runs.
        addAction(a);  // the shortcut works wherever the focus is in the window
        if (handler != nullptr) connect(a, &QAction::triggered, this, app::Guarded(this, handler));
        return a;
    };
    NewAction = action("document-new", tr("New"), QKeySequence::New, false, &TForm1::NewDocument);
    OpenAction = action("document-open", tr("Open"), QKeySequence::Open, false, &TForm1::AdvGlowButton8Click);
    SaveAction = action("document-save", tr("Save"), QKeySequence::Save, false, &TForm1::AdvGlowButton9Click);
    SaveAsAction =
        action("document-save-as", tr("Save As..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), false, nullptr);
    // SaveWithDialog returns a bool and so does not fit the helper's handler type; the lambda
    // drops the result.
    connect(SaveAsAction, &QAction::triggered, this, [this] { app::RunHandler([this] { SaveWithDialog(); }); });
    SettingsAction = action("preferences-system", tr("Settings"), QKeySequence(Qt::CTRL | Qt::Key_Comma), false,
                            &TForm1::AdvGlowButton11Click);
    QuitAction = action("application-exit", tr("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), false, nullptr);
    // Ends up in closeEvent like any other way of closing the window. SetCommandsEnabled passes
    // over this action, so Quit still works during a conversion.
    connect(QuitAction, &QAction::triggered, this, &QWidget::close);
    BoldAction =
        action("format-text-bold", tr("Bold"), QKeySequence(Qt::CTRL | Qt::Key_B), true, &TForm1::AdvGlowButton2Click);
    ItalicAction = action("format-text-italic", tr("Italic"), QKeySequence(Qt::CTRL | Qt::Key_I), true,
                          &TForm1::AdvGlowButton3Click);
    UnderlineAction = action("format-text-underline", tr("Underline"), QKeySequence(Qt::CTRL | Qt::Key_U), true,
                             &TForm1::AdvGlowButton1Click);
    AlignLeftAction = action("format-justify-left", tr("Align left"), QKeySequence(Qt::CTRL | Qt::Key_L), true,
                             &TForm1::AdvGlowButton5Click);
    CentreAction = action("format-justify-center", tr("Centre"), QKeySequence(Qt::CTRL | Qt::Key_E), true,
                          &TForm1::AdvGlowButton6Click);
    AlignRightAction = action("format-justify-right", tr("Align right"), QKeySequence(Qt::CTRL | Qt::Key_R), true,
                              &TForm1::AdvGlowButton4Click);
    // One alignment is shown at a time: that of the paragraph at the cursor.
    auto* alignments = new QActionGroup(this);
    // A QActionGroup is exclusive by default: checking one action unchecks the other two, and
    // clicking the checked one leaves it checked. ShowCursorFormat relies on this and only ever
    // checks one.
    for (QAction* a : {AlignLeftAction, CentreAction, AlignRightAction}) alignments->addAction(a);
    // setChecked emits toggled but not triggered, so this does not call Align on the text.
    AlignLeftAction->setChecked(true);
    // Made without the helper: it has no shortcut and is not added to the window's own actions.
    OpenPageFolderAction = new QAction(ThemeIcon("folder-open"), tr("Open the page folder"), this);
    OpenPageFolderAction->setObjectName("folder-open");
    OpenPageFolderAction->setToolTip(tr("Show the folder of the pages just written in the file manager"));
    // The constructor's PageWritten handler enables it, at the same moment as it stores the folder
    // to open.
    OpenPageFolderAction->setEnabled(false);
    connect(OpenPageFolderAction, &QAction::triggered, this, app::Guarded(this, &TForm1::OpenPageFolder));
}

// Runs between the other two builders: the buttons need the actions to exist, and BuildFileMenu
// hangs its menu on AdvGlowButton13, made here.
void TForm1::BuildToolBars() {
    // The three tool bars stand in one row at their places in the dock.
    auto toolbar = [this](const QString& name, const QString& caption, int left) {
        auto* bar = new QToolBar(caption, AdvDockPanel1);
        bar->setObjectName(name);
        bar->setIconSize(QSize(16, 16));
        bar->setMovable(false);
        bar->move(left, 5);
        return bar;
    };
    auto button = [](QToolBar* bar, const QString& name, QAction* action) {
        auto* b = new TAdvGlowButton(name, QIcon(), QString(), bar);
        // The button is made without icon or text because the default action supplies them, along
        // with the tooltip and the checked and enabled states, and keeps them up to date.
        b->setDefaultAction(action);
        bar->addWidget(b);
        return b;
    };

    AdvToolBar1 = toolbar("AdvToolBar1", QString(), 3);
    AdvGlowButton8 = button(AdvToolBar1, "AdvGlowButton8", OpenAction);
    AdvGlowButton9 = button(AdvToolBar1, "AdvGlowButton9", SaveAction);
    AdvGlowButton12 = button(AdvToolBar1, "AdvGlowButton12", SettingsAction);
    // Never shown; its click is the page capture loop.
    AdvGlowButton7 = new TAdvGlowButton("AdvGlowButton7", QIcon(), QString(), AdvToolBar1);
    // Without this the button would appear together with the bar, as a child widget does when its
    // parent is shown. It is never passed to addWidget, so it takes no room either.
    AdvGlowButton7->hide();
    connect(AdvGlowButton7, &QToolButton::clicked, this, app::Guarded(this, &TForm1::AdvGlowButton7Click));

    AdvToolBar2 = toolbar("AdvToolBar2", "Untitled", 92);
    AdvFontSelector1 = new QFontComboBox(AdvToolBar2);
    AdvFontSelector1->setObjectName("AdvFontSelector1");
    AdvFontSelector1->setFixedWidth(121);
    AdvFontSelector1->setFontFilters(QFontComboBox::AllFonts);
    AdvFontSelector1->setWritingSystem(QFontDatabase::Any);
    AdvFontSelector1->setToolTip(tr("Font"));
    AdvToolBar2->addWidget(AdvFontSelector1);
    // textActivated comes only from a choice by the user, so ShowCursorFormat can change the box
    // without the font being applied to the text again.
    connect(AdvFontSelector1, &QFontComboBox::textActivated, this, app::Guarded(this, &TForm1::AdvFontSelector1Select));
    AdvOfficeFontSizeSelector1 = new QComboBox(AdvToolBar2);
    AdvOfficeFontSizeSelector1->setObjectName("AdvOfficeFontSizeSelector1");
    AdvOfficeFontSizeSelector1->setFixedWidth(42);
    // Editable so that the box can also show and take sizes outside the list, such as 10.5.
    AdvOfficeFontSizeSelector1->setEditable(true);
    AdvOfficeFontSizeSelector1->setToolTip(tr("Font size in points"));
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        AdvOfficeFontSizeSelector1->addItem(QString::number(size));
    AdvOfficeFontSizeSelector1->setCurrentText("12");
    AdvToolBar2->addWidget(AdvOfficeFontSizeSelector1);
    connect(AdvOfficeFontSizeSelector1, &QComboBox::textActivated, this,
            app::Guarded(this, &TForm1::AdvOfficeFontSizeSelector1Select));
    AdvToolBar2->addSeparator()->setObjectName("AdvToolBarSeparator3");
    AdvGlowButton2 = button(AdvToolBar2, "AdvGlowButton2", BoldAction);
    AdvGlowButton3 = button(AdvToolBar2, "AdvGlowButton3", ItalicAction);
    AdvGlowButton1 = button(AdvToolBar2, "AdvGlowButton1", UnderlineAction);
    AdvToolBar2->addSeparator()->setObjectName("AdvToolBarSeparator2");
    AdvGlowButton5 = button(AdvToolBar2, "AdvGlowButton5", AlignLeftAction);
    AdvGlowButton6 = button(AdvToolBar2, "AdvGlowButton6", CentreAction);
    AdvGlowButton4 = button(AdvToolBar2, "AdvGlowButton4", AlignRightAction);
    AdvToolBar2->addSeparator()->setObjectName("AdvToolBarSeparator1");
    AdvOfficeColorSelector1 = new TAdvOfficeColorSelector("AdvOfficeColorSelector1", "format-fill-color",
                                                          tr("Background colour"), Qt::white, AdvToolBar2);
    AdvToolBar2->addWidget(AdvOfficeColorSelector1);
    connect(AdvOfficeColorSelector1, &TAdvOfficeColorSelector::SelectColor, this,
            app::Guarded(this, &TForm1::AdvOfficeColorSelector1SelectColor));
    AdvOfficeColorSelector2 = new TAdvOfficeColorSelector("AdvOfficeColorSelector2", "format-text-color",
                                                          tr("Text colour"), Qt::black, AdvToolBar2);
    AdvToolBar2->addWidget(AdvOfficeColorSelector2);
    connect(AdvOfficeColorSelector2, &TAdvOfficeColorSelector::SelectColor, this,
            app::Guarded(this, &TForm1::AdvOfficeColorSelector2SelectColor));

    AdvToolBar3 = toolbar("AdvToolBar3", QString(), 485);
    AdvGlowButton11 = button(AdvToolBar3, "AdvGlowButton11", SettingsAction);
    AdvGlowButton13 = new TAdvGlowButton("AdvGlowButton13", ThemeIcon("open-menu"),
                                         tr("Menu: new, open, recent files, save, save as, page folder, quit (%1)")
                                             .arg(QuitAction->shortcut().toString(QKeySequence::NativeText)),
                                         AdvToolBar3);
    // A press opens the menu at once. The menu itself is attached later, in BuildFileMenu.
    AdvGlowButton13->setPopupMode(QToolButton::InstantPopup);
    AdvGlowButton13->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0px; }");
    AdvToolBar3->addWidget(AdvGlowButton13);
    // Done after the last widget is in, because sizeHint counts what each bar holds at that
    // moment.
    for (QToolBar* bar : {AdvToolBar1, AdvToolBar2, AdvToolBar3}) bar->resize(bar->sizeHint());
}

// The entries are the same QAction objects the buttons show, so enabling or disabling a command
// changes both places together.
void TForm1::BuildFileMenu() {
    FileMenu = new QMenu(tr("File"), this);
    FileMenu->setObjectName("FileMenu");
    FileMenu->addAction(NewAction);
    FileMenu->addAction(OpenAction);
    RecentMenu = FileMenu->addMenu(ThemeIcon("document-open-recent"), tr("Recent files"));
    RecentMenu->setObjectName("RecentMenu");
    connect(RecentMenu, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
    FileMenu->addAction(SaveAction);
    FileMenu->addAction(SaveAsAction);
    FileMenu->addSeparator();
    FileMenu->addAction(OpenPageFolderAction);
    FileMenu->addAction(SettingsAction);
    FileMenu->addSeparator();
    FileMenu->addAction(QuitAction);
    AdvGlowButton13->setMenu(FileMenu);
    // Filled now as well as on aboutToShow, so that the submenu already starts disabled when there
    // are no recent files.
    FillRecentMenu();
}

void TForm1::FillRecentMenu() {
    // Also deletes the old entries, since the menu owns them, and their connections go with them.
    RecentMenu->clear();
    const QStringList files = RecentFiles();
    for (int i = 0; i < files.size(); ++i) {
        // The lambda below keeps its own copy of the path, as the list is gone by the time an
        // entry is clicked.
        const QString file = files[i];
        // "&1 book.rtf": a digit to choose it by, the full path in the tooltip.
        QAction* entry = RecentMenu->addAction(QString("&%1 %2").arg(i + 1).arg(QFileInfo(file).fileName()));
        entry->setToolTip(file);
        entry->setData(file);
        connect(entry, &QAction::triggered, this,
                [this, file] { app::RunHandler([&] { OpenFileAfterAsking(file); }); });
    }
    RecentMenu->setEnabled(!files.isEmpty());
}

// Bold, italic and underline show the style the editor reports for the
// selection (that of its first character) or the text typed next; the boxes
// its font and size; the alignment buttons the paragraph's alignment.
void TForm1::ShowCursorFormat() {
    // Called for each change of the current format, the cursor position or the selection, so it
    // must only update the controls and never touch the text.
    const QTextCursor cursor = RichEdit1->textCursor();
    QTextCharFormat format = cursor.charFormat();
    if (cursor.hasSelection()) {
        QTextCursor first(RichEdit1->document());
        // charFormat describes the character before the position, hence the plus one: for a
        // selection from 5 to 9, position 6 gives the format of character 5. The separate cursor
        // leaves the editor's selection alone.
        first.setPosition(cursor.selectionStart() + 1);
        format = first.charFormat();
    }
    // Heavier weights than Bold count as bold too. As setChecked does not emit triggered,
    // ToggleStyle is not called back.
    BoldAction->setChecked(format.fontWeight() >= QFont::Bold);
    ItalicAction->setChecked(format.fontItalic());
    UnderlineAction->setChecked(format.fontUnderline());

    // Whatever the format leaves unset is taken from the document's default font.
    const QFont font = format.font().resolve(RichEdit1->document()->defaultFont());
    // The blockers last to the end of the function, so neither box announces the values set here.
    const QSignalBlocker fontBlocker(AdvFontSelector1), sizeBlocker(AdvOfficeFontSizeSelector1);
    AdvFontSelector1->setCurrentFont(font);
    // pointSizeF is not positive when the font is sized in pixels. The size is then worked out
    // from the screen's resolution: 16 pixels at 96 dpi give 16 * 72 / 96 = 12 points.
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / RichEdit1->logicalDpiY();
    // Rounded to the nearest half point: 10.3 doubles to 20.6, rounds to 21 and shows as 10.5,
    // while 12.2 shows as 12.
    AdvOfficeFontSizeSelector1->setCurrentText(QString::number(qRound(points * 2) / 2.0));

    // The mask drops the vertical flags. Anything neither centred nor right, justified text
    // included, falls through to Align left.
    const Qt::Alignment alignment = RichEdit1->alignment() & Qt::AlignHorizontal_Mask;
    (alignment & Qt::AlignHCenter ? CentreAction
     : alignment & Qt::AlignRight ? AlignRightAction
                                  : AlignLeftAction)
        ->setChecked(true);
}
