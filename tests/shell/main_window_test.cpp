// The main window as other units and the user find it: names, captions,
// initial texts, hints, menus, lamps, the status bar, and texts that fit.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include "config/Configuration.h"
#include "platform/Lamp.h"
#include "platform/QtPlatform.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/Named.h"
#include "tests/support/TextMetrics.h"
#include "tests/support/Waiting.h"
#include "tools/traffic/TrafficWindow.h"

using namespace kestro;
using namespace kestro::test;

namespace {

// Every caption label in the groups carries this tooltip. HasCaption also requires it, so a label
// with the right text but a different hint does not count as the caption.
const QString kHint = "Enter data to be displayed and \nthen press appropriate button";

// Searches every QLabel below the group, at any depth, for one whose text and tooltip both match.
// The UTF-8 conversion lets captions such as "°C:" compare correctly.
bool HasCaption(const QWidget& group, const char* text) {
    const auto labels = group.findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [text](const QLabel* label) {
        return label->text() == QString::fromUtf8(text) && label->toolTip() == kHint;
    });
}

// "Red" and "green" as a user would call them: that colour clearly above
// the other two.
bool isRed(const QColor& c) {
    // The red channel must be at least 128, and each other channel must be below half of it. For
    // example, (200, 90, 90) passes because 90 < 100, while (200, 100, 0) fails because green 100
    // is not below 100.
    return c.red() >= 128 && c.green() < c.red() / 2 && c.blue() < c.red() / 2;
}
bool isGreen(const QColor& c) {
    // The same rule with green as the leading channel. For example, (0, 128, 63) passes, while (0,
    // 128, 64) fails because 64 is not below 64.
    return c.green() >= 128 && c.red() < c.green() / 2 && c.blue() < c.green() / 2;
}

// Each test gets a freshly built main window on top of the shell setup. find returns null when no
// child has both that name and that type, so the tests assert before they dereference the result.
class MainWindowTest : public ShellTest {
  protected:
    // The base SetUp runs first because it prepares platform and programDir, which the window
    // constructor takes.
    void SetUp() override {
        ShellTest::SetUp();
        window = std::make_unique<TfrmMain>(platform, programDir.path());
    }
    template <typename T>
    T* find(const char* name) const {
        // findChild searches recursively, so it also finds widgets nested inside group boxes and
        // their layout widgets.
        return window->findChild<T*>(name);
    }
};

}  // namespace

TEST_F(MainWindowTest, WindowCaptionSizeAndBorder) {
    EXPECT_EQ(window->windowTitle(), "Kestro V2.21");
    // Checks the exact size in pixels, so any layout change that grows or shrinks the window fails
    // here.
    EXPECT_EQ(window->size(), QSize(474, 481));
    const Qt::WindowFlags flags = window->windowFlags();
    // The window offers a minimise button and the system menu, but no maximise button.
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
}

TEST_F(MainWindowTest, WindowAndPortDialogAreCentredOnTheScreen) {
    QPoint dialogCentre;
    // The scripted answer shows the dialog so its frame geometry is laid out, records the frame's
    // centre, and then cancels as a user would.
    dialogAnswers = {[&](TfrmComSelect& dialog) {
        dialog.show();
        dialogCentre = dialog.frameGeometry().center();
        return PressCancel()(dialog);
    }};
    // Showing the window runs the start-up port selection, and that calls the scripted answer
    // above.
    window->show();
    const QPoint screenCentre = window->screen()->availableGeometry().center();
    // Allows a Manhattan distance of at most 2 pixels, which leaves room for rounding when an odd
    // size is centred. An offset of (1, 1) still passes, but (2, 1) does not.
    EXPECT_LE((window->frameGeometry().center() - screenCentre).manhattanLength(), 2);
    EXPECT_LE((dialogCentre - screenCentre).manhattanLength(), 2);
}

TEST_F(MainWindowTest, GroupsCarryTheirCaptions) {
    // Each group's title is compared exactly, including its leading and trailing spaces.
    const std::pair<const char*, const char*> groups[] = {
        {"gbPower", " Power "},       {"gbVoltage", " Voltage "}, {"gbCurrent", " Current "},
        {"gbEnergy", " Energy "},     {"gbOther", " Other "},     {"gbDateTime", " Date/Time "},
        {"gbSlaveId", " MODBUS ID "}, {"gbSignal", " Signal "},
    };
    for (const auto& [name, title] : groups) {
        auto* group = find<QGroupBox>(name);
        // ASSERT ends the test when a group is missing, so the title check never dereferences
        // null. The streamed name says which group was missing.
        ASSERT_NE(group, nullptr) << name;
        EXPECT_EQ(group->title(), title) << name;
    }
}

TEST_F(MainWindowTest, IndicatorsShowTheirInitialTextsBesideTheirCaptions) {
    // Each row gives the group the indicator must sit in, a caption in that group, the indicator's
    // object name, and the text it shows before any reading arrives.
    struct Row {
        const char* group;
        const char* caption;
        const char* indicator;
        const char* text;
    };
    const Row rows[] = {
        {"gbPower", "PR (W):", "IndPr", "0"},     {"gbPower", "PS (W):", "IndPs", "0"},
        {"gbPower", "PT (W):", "IndPt", "0"},     {"gbPower", "QR (Var):", "IndQr", "0"},
        {"gbPower", "QS (Var):", "IndQs", "0"},   {"gbPower", "QT (Var):", "IndQt", "0"},
        {"gbPower", "P (W):", "IndP", "0"},       {"gbPower", "Q (Var):", "IndQ", "0"},
        {"gbPower", "S (VA):", "IndS", "0"},      {"gbVoltage", "VR (V):", "IndVr", "0"},
        {"gbVoltage", "VS (V):", "IndVs", "0"},   {"gbVoltage", "VT (V):", "IndVt", "0"},
        {"gbCurrent", "IR (A):", "IndIr", "0.0"}, {"gbCurrent", "IS (A):", "IndIs", "0.0"},
        {"gbCurrent", "IT (A):", "IndIt", "0.0"}, {"gbOther", "F (Hz):", "IndF", "0"},
        {"gbOther", "PF:", "IndCos", "0.00"},     {"gbOther", "°C:", "IndTemp", "0"},
    };
    for (const Row& row : rows) {
        auto* group = find<QGroupBox>(row.group);
        auto* indicator = find<QLabel>(row.indicator);
        ASSERT_TRUE(group && indicator) << row.indicator;
        // isAncestorOf holds at any depth, so the indicator may sit inside a nested layout widget
        // of the group.
        EXPECT_TRUE(group->isAncestorOf(indicator)) << row.indicator;
        EXPECT_EQ(indicator->text(), row.text) << row.indicator;
        // Tests the alignment bit rather than comparing for equality, so any extra vertical
        // alignment flags do not matter.
        EXPECT_TRUE(indicator->alignment() & Qt::AlignHCenter) << row.indicator;
        // Accepts any frame shape except none.
        EXPECT_NE(indicator->frameShape(), QFrame::NoFrame) << row.indicator;
        // HasCaption only checks that the caption exists somewhere in the group, not that it sits
        // next to this particular indicator.
        EXPECT_TRUE(HasCaption(*group, row.caption)) << row.caption;
    }
}

TEST_F(MainWindowTest, EnergyAndClockFieldsAreReadOnlyWithOneButton) {
    // Each tuple gives the group, the edit's name, its initial text and its caption. The button's
    // name is the edit's name plus "Button", for example "IndPtot" becomes "IndPtotButton".
    const std::tuple<const char*, const char*, const char*, const char*> fields[] = {
        {"gbEnergy", "IndPtot", "0", "KWh:"},
        {"gbEnergy", "IndQTot", "0", "KVarh:"},
        {"gbDateTime", "edRTC", "", "RTC:"},
    };
    for (const auto& [group, name, text, caption] : fields) {
        auto* edit = find<QLineEdit>(name);
        // The temporary std::string lives until the end of the full expression, so its c_str stays
        // valid for the call.
        auto* button = find<QToolButton>((std::string(name) + "Button").c_str());
        ASSERT_TRUE(edit && button) << name;
        EXPECT_TRUE(find<QGroupBox>(group)->isAncestorOf(edit)) << name;
        EXPECT_TRUE(edit->isReadOnly()) << name;
        EXPECT_EQ(edit->text(), text) << name;
        EXPECT_TRUE(HasCaption(*find<QGroupBox>(group), caption)) << caption;
    }
    // The computer's own date and time fields have no button and start empty.
    for (const auto& [name, caption] :
         {std::pair{"edComputerDate", "Date:"}, {"edComputerTime", "Time:"}}) {
        auto* edit = find<QLineEdit>(name);
        ASSERT_NE(edit, nullptr) << name;
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(edit->text(), "");
        EXPECT_TRUE(HasCaption(*find<QGroupBox>("gbDateTime"), caption)) << caption;
    }
}

TEST_F(MainWindowTest, SlaveIdAndSwapWords) {
    auto* slaveId = find<QSpinBox>("seSlaveID");
    ASSERT_NE(slaveId, nullptr);
    EXPECT_EQ(slaveId->minimum(), 1);
    // The range 1 to 247 is the span of Modbus slave addresses, and the spin box starts at slave
    // 1.
    EXPECT_EQ(slaveId->maximum(), 247);
    EXPECT_EQ(slaveId->value(), 1);
    EXPECT_TRUE(find<QGroupBox>("gbSlaveId")->isAncestorOf(slaveId));
    auto* swap = find<QCheckBox>("cbSwapFloat");
    ASSERT_NE(swap, nullptr);
    EXPECT_EQ(swap->text(), "Swap Words");
    // Word swapping for float values starts switched on.
    EXPECT_TRUE(swap->isChecked());
}

TEST_F(MainWindowTest, LampsStartOffWithTheirShapesAndCaptions) {
    // Lamp names are built from each quantity, so "Pr" gives "LEDPrRev" and "LEDPrFwd".
    for (const char* q : {"Pr", "Ps", "Pt", "Qr", "Qs", "Qt"}) {
        auto* rev = find<Lamp>((std::string("LED") + q + "Rev").c_str());
        auto* fwd = find<Lamp>((std::string("LED") + q + "Fwd").c_str());
        ASSERT_TRUE(rev && fwd) << q;
        EXPECT_EQ(rev->shape(), Lamp::ArrowLeft) << q;
        EXPECT_EQ(fwd->shape(), Lamp::ArrowRight) << q;
        // Both direction lamps start unchecked, so no flow direction shows before the first
        // reading.
        EXPECT_FALSE(rev->isChecked() || fwd->isChecked()) << q;
        EXPECT_TRUE(find<QGroupBox>("gbPower")->isAncestorOf(rev));
    }
    // The trailing underscore keeps the name clear of Qt's signals macro.
    const std::pair<const char*, const char*> signals_[] = {
        {"LEDSignalLoss", "Signal loss"},     {"LEDMissingPhase", "Missing phase"},
        {"LEDPhaseSeqErr", "Sequence fault"}, {"LEDLossR", "R phase loss"},
        {"LEDLossS", "S phase loss"},         {"LEDLossT", "T phase loss"},
    };
    for (const auto& [name, caption] : signals_) {
        auto* lamp = find<Lamp>(name);
        ASSERT_NE(lamp, nullptr) << name;
        EXPECT_EQ(lamp->text(), caption);
        EXPECT_FALSE(lamp->isChecked());
        EXPECT_TRUE(find<QGroupBox>("gbSignal")->isAncestorOf(lamp));
        // The lamp stays on for the rest of this test. Every test builds its own window, so no
        // other test sees this state.
        lamp->setChecked(true);
        // The colour is judged by isRed rather than by an exact value, so any clearly red shade
        // passes.
        EXPECT_TRUE(isRed(lamp->currentColor())) << name << " is red when on";
    }
}

TEST_F(MainWindowTest, MenusListTheirEntriesWithCaptionsHintsAndShortcuts) {
    // An entry with an empty name stands for a separator, and its other fields are not read.
    struct Entry {
        const char* name;
        const char* caption;
        const char* hint;
        const char* shortcut;
    };
    // Lists the menus in menu-bar order, each with its object name, its title (the ampersand marks
    // the mnemonic) and its entries in menu order.
    const std::vector<std::pair<std::pair<const char*, const char*>, std::vector<Entry>>> menus = {
        {{"siFile", "&File"},
         {{"bbNewConfig", "New configuration (default)", "Load a configuration file from disk", ""},
          {"bbOpenConfig", "Open Configuration", "Open Configuration", ""},
          {"bbSaveConfiguration", "Save Configuration", "Save device configuration to disk", ""},
          {"bbSaveConfigurationAs", "Save Configuration As...", "Save Configuration As", ""},
          {"", "", "", ""},
          {"bbServiceReport", "Service report...",
           "Save or print a report of the analyzer and of what was done to it", ""},
          {"", "", "", ""},
          {"bbExit", "Exit", "Exit", "Ctrl+X"}}},
        {{"siConfiguration", "&Configuration"},
         {{"bbEditConfig", "Edit Configuration", "Edit Configuration", ""}}},
        {{"siCalibration", "&Calibration"},
         {{"bbEditCalibration", "Edit Calibration", "Edit Calibration", ""}}},
        {{"siTools", "&Tools"},
         {{"bbTrend", "Trend...", "Show the readings over time", ""},
          {"bbRecordReadings", "Record readings...", "Record every reading to a CSV file", ""},
          {"bbWiringCheck", "Wiring check...",
           "Check the wiring of the CTs and voltage taps from the live readings", ""},
          {"bbTrafficMonitor", "Traffic monitor...",
           "Show every frame on the line and the link statistics", ""},
          {"bbFindAnalyzer", "Find analyzer...",
           "Find which slave addresses and baud rates answer on the port", ""}}},
        {{"siHelp", "&Help"}, {{"bbAbout", "About...", "About", ""}}},
    };
    const QList<QAction*> bar = window->menuBar()->actions();
    // The menu bar must hold exactly these five menus, in this order, with nothing extra.
    ASSERT_EQ(bar.size(), int(menus.size()));
    for (size_t m = 0; m < menus.size(); ++m) {
        const auto& [menuName, entries] = menus[m];
        // menu() is null for a menu-bar action that has no menu, so the assert stops the test
        // before that pointer is used.
        QMenu* menu = bar[int(m)]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), menuName.first);
        EXPECT_EQ(menu->title(), menuName.second);
        // On this freshly built, never shown window every menu is enabled, including Configuration
        // and Calibration.
        EXPECT_TRUE(menu->menuAction()->isEnabled()) << menuName.first;
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), int(entries.size())) << menuName.first;
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            QAction* action = actions[int(i)];
            // Tests only the first character, so an empty name means the action must be a
            // separator.
            if (!*e.name) {
                EXPECT_TRUE(action->isSeparator());
                continue;
            }
            EXPECT_EQ(action->objectName(), e.name);
            EXPECT_EQ(action->text(), e.caption);
            EXPECT_EQ(action->toolTip(), e.hint);
            // QKeySequence("") is an empty sequence, so entries without a shortcut require the
            // action to have none. Only Exit carries one, Ctrl+X.
            EXPECT_EQ(action->shortcut(), QKeySequence(e.shortcut)) << e.name;
            EXPECT_TRUE(action->isEnabled()) << e.name;
        }
    }
}

TEST_F(MainWindowTest, StatusBarHasThreeEmptyPanelsAndTwoSmallLights) {
    for (int i = 0; i < 3; ++i) {
        // Panels 0, 1 and 2 are the port, the file name and the status line, as the tests below
        // use them.
        QLabel* panel = window->sbMainPanel(i);
        EXPECT_EQ(panel->text(), "") << i;
        EXPECT_TRUE(panel->alignment() & Qt::AlignHCenter) << i;
    }
    for (Lamp* light : {window->LedTx, window->LedRx}) {
        ASSERT_NE(light, nullptr);
        EXPECT_TRUE(window->pnlLeds->isAncestorOf(light));
        // Each light asks for an 11 by 11 pixel square.
        EXPECT_EQ(light->sizeHint(), QSize(11, 11));
        // An unlit light takes the panel's background colour, so it does not stand out at all.
        EXPECT_EQ(light->currentColor(), window->pnlLeds->palette().color(QPalette::Window));
        light->setLit(true);
        EXPECT_TRUE(isGreen(light->currentColor())) << "green when lit";
        // The light is turned off again so it is left as it was found.
        light->setLit(false);
    }
}

// The panels keep their widths, and every text is readable in its panel:
// both its ends on screen (on one line or two, in a smaller font if need
// be, never cut), the whole text in the panel's hint.
TEST_F(MainWindowTest, EveryStatusTextIsReadableInItsPanel) {
    // Pixel comparisons mean nothing without a font that can be measured, so the test is skipped
    // rather than failed.
    if (!TextCanBeMeasured())
        GTEST_SKIP() << kNoFontToMeasure;
    // The start-up dialog is answered with OK so the window comes up with a port.
    dialogAnswers = {PressOk()};
    window->show();
    // Processing pending events lets the status bar lay out its panels before their widths are
    // read.
    QApplication::processEvents();
    // Fixed panel widths in pixels, in order: port, file name, status line.
    const int widths[] = {94, 110, 215};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(window->sbMainPanel(i)->width(), widths[i]) << i;

    const char* const statusTexts[] = {
        "Invalid response received <preset multiple registers>.",
        "Invalid response received <read input registers>.",
        "Exception response received <illegal function>.",
        "Query <read coil status> issued... Params <SA:65535> <NOP:960>",
        "Query <preset single register> issued... Params <SA:65535> <NOP:1>",
        "Fatal error. Rx buffer overflow.",
    };
    QLabel* line = window->sbMainPanel(2);
    for (const char* text : statusTexts) {
        SCOPED_TRACE(text);
        // The second argument marks the text as an error, which the status line shows in red.
        window->showStatus(text, true);
        QApplication::processEvents();
        EXPECT_EQ(line->text(), text);
        // The tooltip holds the whole text, however the panel fits it.
        EXPECT_EQ(line->toolTip(), text);
        const QRect room = line->contentsRect();
        // Lays the text out as the label would: wrapped at the panel's content width when the
        // label wraps, otherwise on one line. The 1000-pixel height never limits the layout, so
        // the result must fit the contents rectangle both across and down.
        const QRect needed = QFontMetrics(line->font())
                                 .boundingRect(QRect(0, 0, room.width(), 1000),
                                               line->wordWrap() ? Qt::TextWordWrap : 0, text);
        EXPECT_LE(needed.width(), room.width());
        EXPECT_LE(needed.height(), room.height());
        // The panel may shrink its font to make the text fit, but not below 6.5 points.
        EXPECT_GE(line->font().pointSizeF(), 6.5) << "too small to read";
    }
    QLabel* port = window->sbMainPanel(0);
    // Shows the longest port description, whose advance in the panel's own font must not exceed
    // the panel's contents width.
    window->showPort("COM12,9600,N,8,1");
    EXPECT_LE(QFontMetrics(port->font()).horizontalAdvance(port->text()),
              port->contentsRect().width());
    QLabel* file = window->sbMainPanel(1);
    // Sets the file name directly in the global settings. ShowCurrentFileName then puts it into
    // panel 1.
    Settings.FileName = "RVX82AUNTITLED.CFG";
    ShowCurrentFileName();
    EXPECT_LE(QFontMetrics(file->font()).horizontalAdvance(file->text()),
              file->contentsRect().width());
    EXPECT_EQ(file->toolTip(), "RVX82AUNTITLED.CFG");
}

TEST_F(MainWindowTest, StatusLineIsRedForErrorsAndBlackOtherwise) {
    QLabel* line = window->sbMainPanel(2);
    // An error text (true) must turn the line red, and a plain text (false) must turn it back to
    // black.
    window->showStatus("No response from slave device.", true);
    EXPECT_EQ(line->text(), "No response from slave device.");
    EXPECT_EQ(line->palette().color(QPalette::WindowText), QColor(Qt::red));
    window->showStatus("Valid response received <04h>.", false);
    EXPECT_EQ(line->text(), "Valid response received <04h>.");
    EXPECT_EQ(line->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// The widest texts each field shows in service fit it on this platform's
// fonts; captions are never cut.
TEST_F(MainWindowTest, WidestTextsFitTheirFields) {
    if (!TextCanBeMeasured())
        GTEST_SKIP() << kNoFontToMeasure;
    dialogAnswers = {PressOk()};
    window->show();
    // Gives the widest value each field shows in service. Labels are measured directly, while
    // edits are checked by scrolling them.
    const std::pair<const char*, const char*> widest[] = {
        {"IndPr", "-2000000"},
        {"IndQs", "-2000000"},
        {"IndS", "2828427"},
        {"IndVr", "99999"},
        {"IndIt", "-9999.9"},
        {"IndCos", "-1.00"},
        {"IndF", "100"},
        {"IndTemp", "-40"},
        {"IndPtot", "99999999"},
        {"IndQTot", "99999999"},
        {"edRTC", "09:12:20126, 14:35:07, Wednesday"},
    };
    // A layout squeezed below its minimum overlaps its fields.
    const QSize needed = window->centralWidget()->minimumSizeHint();
    // The central widget must be at least as large as its layout's minimum, both across and down.
    EXPECT_LE(needed.width(), window->centralWidget()->width());
    EXPECT_LE(needed.height(), window->centralWidget()->height());
    for (const auto& [name, text] : widest) {
        // Measures a label directly: the text's advance in the label's font must fit its contents
        // rectangle.
        if (auto* label = find<QLabel>(name)) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width())
                << name;
            continue;
        }
        // An edit scrolls a text that does not fit: its start and its end then
        // show differently.
        auto* edit = find<QLineEdit>(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->setText(text);
        // With the cursor at the start the edit shows the beginning of the text. If the text fits,
        // moving the cursor to the end does not scroll, so the two grabs are identical.
        edit->setCursorPosition(0);
        const QImage atStart = edit->grab().toImage();
        // end(false) moves the cursor without selecting, so no selection highlight changes the
        // second image.
        edit->end(false);
        EXPECT_EQ(edit->grab().toImage(), atStart) << name << " cuts " << text;
    }
    // Every label whose name starts with "lbl" must be at least as wide as its size hint, so none
    // of these captions is cut.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->objectName().startsWith("lbl"))
            continue;
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
    }
    // Checks every Lamp at any depth against its own size hint in the same way.
    for (Lamp* lamp : window->findChildren<Lamp*>())
        EXPECT_GE(lamp->width(), lamp->sizeHint().width()) << lamp->objectName().toStdString();
}

TEST_F(MainWindowTest, ComputerClockTicksEverySecondAlsoDuringThePortDialog) {
    // Runs once per locale: the German date uses dots, the US English one slashes.
    for (const QLocale::Language language : {QLocale::German, QLocale::English}) {
        const LocaleScope locale(QLocale(
            language, language == QLocale::German ? QLocale::Germany : QLocale::UnitedStates));
        // The window is rebuilt after the locale is set, so its date and time fields are formatted
        // in that locale.
        window = std::make_unique<TfrmMain>(platform, programDir.path());
        QString dateInDialog;
        dialogAnswers = {[&](TfrmComSelect& dialog) {
            // Advancing the fake clock by one second while the dialog is up lets the window's
            // clock tick. The date read right afterwards shows that it ticked during the dialog.
            platform.clock.advanceMs(1000);
            dateInDialog = Named<QLineEdit>(*window, "edComputerDate")->text();
            return PressCancel()(dialog);
        }};
        window->show();
        const QString separator = language == QLocale::German ? "." : "/";
        EXPECT_TRUE(dateInDialog.contains(separator)) << dateInDialog.toStdString();
        EXPECT_EQ(dateInDialog, QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
        // Accepts either 24-hour time or 12-hour time with AM/PM, with one or two hour digits.
        EXPECT_TRUE(QRegularExpression("^\\d{1,2}:\\d{2}:\\d{2}( [AP]M)?$")
                        .match(Named<QLineEdit>(*window, "edComputerTime")->text())
                        .hasMatch())
            << Named<QLineEdit>(*window, "edComputerTime")->text().toStdString();
        // The window is destroyed while its locale is still set, before the next pass builds a new
        // one.
        window.reset();
    }
}

// The real port dialog, run by its own exec() on the Qt platform: the
// program's window timers go on while it is up, so its clock ticks.
TEST_F(MainWindowTest, TheRealModalPortDialogKeepsTheWindowTimersRunning) {
    // With no scripted answer, the port dialog runs its own exec().
    RunComSelect = nullptr;
    // Uses the real Qt platform with real timers instead of the fixture's fake clock.
    QtPlatform qtPlatform;
    window = std::make_unique<TfrmMain>(qtPlatform, programDir.path());
    // The guard is destroyed before qtPlatform, so the fixture's window, which would otherwise
    // outlive this local platform, is destroyed first.
    const auto closeFirst = qScopeGuard([&] { window.reset(); });
    bool handled = false, modal = false, ticked = false;
    // The watch timer polls every 10 ms and fires inside the dialog's own event loop, because
    // exec() does not return until the dialog closes.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TfrmComSelect*>(QApplication::activeModalWidget());
        // handled is set before anything else, so a timeout re-entered through the events that
        // waitUntil processes returns at once.
        if (!dialog || handled)
            return;
        handled = true;
        watch.stop();
        modal = dialog->isModal() && dialog->isVisible();
        const QString shown = Named<QLineEdit>(*window, "edComputerTime")->text();
        // Waits up to 5 s of real time for the time field to change while the dialog's loop runs.
        ticked = waitUntil(
            [&] { return Named<QLineEdit>(*window, "edComputerTime")->text() != shown; }, 5000);
        // Rejecting the dialog acts as Cancel, which leads to the single no-port message and the
        // stopped polling checked below.
        dialog->reject();
    });
    watch.start(10);

    window->show();
    ASSERT_TRUE(waitUntil([&] { return handled; }, 10000)) << "no port dialog came up";
    EXPECT_TRUE(modal);
    EXPECT_TRUE(ticked) << "the clock stood still while the dialog was up";
    EXPECT_FALSE(window->tmrPoll->enabled());
    ASSERT_EQ(interaction.messages.size(), 1u);
    EXPECT_EQ(interaction.messages[0].text,
              "No COM port defined. Program will not communicate with the unit.");
}

// The link's frames are kept and counted from the start, before the monitor
// was ever opened; Tools > Traffic monitor then shows them. No analyzer
// answers on this line.
TEST_F(MainWindowTest, TrafficIsCountedFromTheStartAndShownByTheMonitor) {
    start({PressOk()});
    // The first request is 8 bytes long.
    ASSERT_EQ(FirstRequest().size(), 8u);
    platform.clock.advanceMs(1500);  // the wait of 1155 ms runs out
    const LinkCounts& counts = window->trafficLog().statistics().counts();
    // Uses at least rather than equal, since polling may already have sent more than one request.
    EXPECT_GE(counts.requestsSent, 1u);
    EXPECT_GE(counts.timeouts, 1u);

    Named<QAction>(*window, "bbTrafficMonitor")->trigger();
    TrafficWindow& monitor = window->trafficWindow();
    EXPECT_TRUE(monitor.isVisible());
    EXPECT_FALSE(monitor.isModal());
    // The monitor has one row per logged frame, including frames logged before it was first
    // opened.
    ASSERT_EQ(monitor.model().rowCount(), int(window->trafficLog().history().size()));
    // section('\t', 1) drops the first tab-separated field and compares everything from the
    // direction on.
    EXPECT_EQ(monitor.model().lineText(0).section('\t', 1),
              "sent\trequest\t01 04 00 00 00 2C F1 D7\t"
              "slave 1, read input registers, address 0, count 44, CRC ok");
    EXPECT_EQ(monitor.model().lineText(1).section('\t', 1), "received\ttime-out\t\tno response");
    Named<QAction>(*window, "bbTrafficMonitor")->trigger();
    // A second trigger brings up the same monitor rather than a new one.
    EXPECT_EQ(&window->trafficWindow(), &monitor);
}
