// The port selection dialog and the About window as the user sees them.
#include <gtest/gtest.h>
#include <QFrame>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <set>

#include "platform/Lamp.h"
#include "shell/Comselect.h"
#include "shell/StatusWin.h"
#include "tests/support/Named.h"

using namespace kestro;
using kestro::test::Named;

namespace {

// Builds a fake probe that reports only the given port numbers as present, each with a device path
// made from its number; for example, 12 gives "/dev/ttyTest12". The set is captured by value, so
// the probe stays usable after the caller's argument is gone.
PortProbe PortsAt(std::set<int> available) {
    return [available](int n) {
        return PortProbeResult{available.count(n) > 0, QString("/dev/ttyTest%1").arg(n)};
    };
}

// Collects the combo box's item texts in index order, so a whole list can be compared in one
// expectation.
QStringList Entries(const QComboBox& list) {
    QStringList entries;
    for (int i = 0; i < list.count(); ++i)
        entries << list.itemText(i);
    return entries;
}

// True only when CustomizeWindowHint is set and the close, maximize and minimize button hints are
// all absent.
bool HasNoBorderIcons(const QWidget& window) {
    const Qt::WindowFlags flags = window.windowFlags();
    return (flags & Qt::CustomizeWindowHint) && !(flags & Qt::WindowCloseButtonHint) &&
           !(flags & Qt::WindowMaximizeButtonHint) && !(flags & Qt::WindowMinimizeButtonHint);
}

class ComSelectTest : public ::testing::Test {
  protected:
    // Restores the two globals that SelectComPort reads, so a test that swaps in a fake runner or
    // probe cannot leak it into later tests.
    void TearDown() override {
        RunComSelect = nullptr;
        ComSelectProbe = ProbePort;
    }
};

}  // namespace

TEST_F(ComSelectTest, DialogShowsItsCaptionsAndHints) {
    // Port 1 is the only port present, so the list is not empty and the OK button stays enabled
    // while captions are checked.
    TfrmComSelect dialog(nullptr, PortsAt({1}));
    EXPECT_EQ(dialog.windowTitle(), "Select COM Port");
    EXPECT_TRUE(HasNoBorderIcons(dialog));
    // The size is checked to the pixel, so any layout change to the dialog must update this
    // expectation.
    EXPECT_EQ(dialog.size(), QSize(258, 119));
    EXPECT_EQ(Named<QLabel>(dialog, "lblComSelect")->text(), "Please select COM port:");
    EXPECT_FALSE(Named<QComboBox>(dialog, "cbComPorts")->isEditable());
    EXPECT_EQ(Named<QComboBox>(dialog, "cbComPorts")->toolTip(),
              "Please select a COM port from available com ports");
    EXPECT_EQ(Named<QPushButton>(dialog, "btnOk")->text(), "&OK");
    EXPECT_EQ(Named<QPushButton>(dialog, "btnOk")->toolTip(),
              "Press to open the selected COM port");
    EXPECT_EQ(Named<QPushButton>(dialog, "btnCancel")->text(), "&Cancel");
}

TEST_F(ComSelectTest, ListsAvailablePortsInOrderWithTheFirstSelected) {
    // Ports are given out of order, and 51 lies past the probed range. The list must therefore be
    // sorted by number and stop at 50. COM12 coming after COM3 shows the order is numeric; text
    // order would put COM12 first.
    TfrmComSelect dialog(nullptr, PortsAt({12, 3, 1, 51}));
    EXPECT_EQ(Entries(*Named<QComboBox>(dialog, "cbComPorts")),
              QStringList({"COM1", "COM3", "COM12"}));
    EXPECT_EQ(Named<QComboBox>(dialog, "cbComPorts")->currentText(), "COM1");
    EXPECT_EQ(dialog.SelectedPortNumber(), 1);
    // Each entry carries the probe's device path as its tooltip; index 2 is COM12.
    EXPECT_EQ(Named<QComboBox>(dialog, "cbComPorts")->itemData(2, Qt::ToolTipRole).toString(),
              "/dev/ttyTest12");
    // Changing the selection must change SelectedPortNumber, so that value comes from the current
    // entry and is not fixed at construction.
    Named<QComboBox>(dialog, "cbComPorts")->setCurrentIndex(2);
    EXPECT_EQ(dialog.SelectedPortNumber(), 12);
}

TEST_F(ComSelectTest, ProbesPortsOneToFiftyOnly) {
    std::vector<int> probed;
    // This probe reports every port as present and records each number it is asked about. The
    // count and the ends then show that exactly 1 through 50 are probed.
    TfrmComSelect dialog(nullptr, [&probed](int n) {
        probed.push_back(n);
        return PortProbeResult{true, {}};
    });
    ASSERT_EQ(probed.size(), 50u);
    EXPECT_EQ(probed.front(), 1);
    EXPECT_EQ(probed.back(), 50);
    // With every port present, index 49 is the fiftieth entry.
    EXPECT_EQ(Named<QComboBox>(dialog, "cbComPorts")->itemText(49), "COM50");
}

TEST_F(ComSelectTest, SelectComPortGivesTheChosenPortOnlyOnOk) {
    struct Case {
        std::set<int> available;
        int choose;  // index to pick; -1 presses Cancel
        int result;
        int port;  // the argument afterwards, starting at 7
    };
    // In these cases, result 1 goes with a chosen port written back, and result 2 goes with Cancel
    // or an empty list, where the argument keeps its 7.
    const Case cases[] = {
        {{1, 3, 12}, 2, 1, 12},
        {{1, 3, 12}, 0, 1, 1},
        {{1, 3, 12}, -1, 2, 7},
        {{}, 0, 2, 7},  // nothing listed: OK gives no port
    };
    for (const Case& c : cases) {
        // SelectComPort builds its own dialog, so the test steers it through ComSelectProbe and
        // RunComSelect, which TearDown resets.
        ComSelectProbe = PortsAt(c.available);
        // Stands in for running the dialog: it acts on it as a user would and returns the dialog's
        // result code. It captures c by reference, which holds because c lives for the whole
        // iteration.
        RunComSelect = [&c](TfrmComSelect& dialog) {
            if (c.choose < 0) {
                QTest::mouseClick(Named<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
            } else {
                Named<QComboBox>(dialog, "cbComPorts")->setCurrentIndex(c.choose);
                // The button is disabled on an empty list; accept as Enter would.
                if (Named<QPushButton>(dialog, "btnOk")->isEnabled())
                    QTest::mouseClick(Named<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
                else
                    dialog.accept();
            }
            return dialog.result();
        };
        // Starts at 7, which no case lists as available, so an argument left unchanged is visible.
        int port = 7;
        EXPECT_EQ(SelectComPort(port), c.result) << "choice " << c.choose;
        EXPECT_EQ(port, c.port) << "choice " << c.choose;
    }
}

TEST_F(ComSelectTest, EmptyListDisablesOk) {
    TfrmComSelect dialog(nullptr, PortsAt({}));
    EXPECT_EQ(Named<QComboBox>(dialog, "cbComPorts")->count(), 0);
    EXPECT_FALSE(Named<QPushButton>(dialog, "btnOk")->isEnabled());
    // With no entries, the selected port number reads 0.
    EXPECT_EQ(dialog.SelectedPortNumber(), 0);
}

TEST(AboutWindow, ShowsNameVersionAndBuild) {
    TfrmStatus about;
    EXPECT_EQ(about.windowTitle(), "About Kestro");
    EXPECT_TRUE(HasNoBorderIcons(about));
    // Both the window and its picture frame have fixed pixel sizes.
    EXPECT_EQ(about.size(), QSize(401, 221));
    EXPECT_EQ(Named<QFrame>(about, "pnlPicture")->size(), QSize(129, 201));
    EXPECT_EQ(Named<QLabel>(about, "lblVarnesk")->text(), "Varnesk");
    EXPECT_EQ(Named<QLabel>(about, "lblVersion")->text(), "Kestro 2.21");
    EXPECT_EQ(Named<QLabel>(about, "lblSoftwareDescription")->text(),
              "RVX82A Configuration & Calibration Tool");
    EXPECT_EQ(Named<QLabel>(about, "lblBuild")->text(), "Version 2.21 (Build 260204)");
    // pixelSize only matches when the font was set in pixels; a font sized in points reports -1
    // here.
    EXPECT_EQ(Named<QLabel>(about, "lblVarnesk")->font().pixelSize(), 37);
    EXPECT_TRUE(Named<QLabel>(about, "lblVarnesk")->font().italic());
    // QFont::Black is the heaviest named weight, so only a black or heavier font passes.
    EXPECT_GE(Named<QLabel>(about, "lblVarnesk")->font().weight(), QFont::Black);
    EXPECT_EQ(Named<QLabel>(about, "lblVersion")->font().pixelSize(), 27);
    EXPECT_TRUE(Named<QLabel>(about, "lblVersion")->font().bold());
    EXPECT_EQ(Named<QLabel>(about, "lblSoftwareDescription")->font().pixelSize(), 13);
}

TEST(AboutWindow, OkClosesIt) {
    TfrmStatus about;
    // The window must be shown and exposed first, so that its being hidden after the click is a
    // real change.
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(Named<QPushButton>(about, "btnOk"), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    // OK must accept the dialog, not merely hide it.
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

// A lit arrow: a narrow tail, a head broad at its base, a pointed tip.
TEST(LampShapes, ArrowsPointTheirWay) {
    for (const Lamp::Shape shape : {Lamp::ArrowLeft, Lamp::ArrowRight}) {
        Lamp lamp;
        lamp.setShape(shape);
        // The mirror 20 - fromTail below assumes the grabbed picture is 21 pixels wide at this
        // lamp size.
        lamp.setLampSize(21);
        lamp.resize(lamp.sizeHint());
        lamp.setChecked(true);
        const QImage picture = lamp.grab().toImage();
        // A pixel counts as lit when its red, green and blue together differ from the on colour by
        // less than 60, so blended edge pixels close to the colour still count.
        const auto lit = [&](int x, int y) {
            const QColor c = picture.pixelColor(x, y), on = lamp.onColor();
            return std::abs(c.red() - on.red()) + std::abs(c.green() - on.green()) +
                       std::abs(c.blue() - on.blue()) <
                   60;
        };
        // Columns counted from the tail: the shaft, then the head, broad
        // behind the tip and narrow at it.
        const auto x = [shape](int fromTail) {
            // A right arrow has its tail at x 0, and a left arrow is the mirror image; fromTail 18
            // is x 18 on one and x 2 on the other.
            return shape == Lamp::ArrowRight ? fromTail : 20 - fromTail;
        };
        // Row 10 is the middle row. The shaft is lit there at column 7 but not at row 5, the broad
        // head reaches row 5 at column 13, and near the tip at column 18 only the middle row is
        // lit.
        EXPECT_TRUE(lit(x(7), 10)) << shape;
        EXPECT_FALSE(lit(x(7), 5)) << shape;
        EXPECT_TRUE(lit(x(13), 5)) << shape;
        EXPECT_TRUE(lit(x(18), 10)) << shape;
        EXPECT_FALSE(lit(x(18), 5)) << shape;
    }
}

TEST(LampShapes, CheckedStateSwitchesBetweenOnAndDimColour) {
    Lamp lamp;
    lamp.setOnColor(QColor(230, 20, 20));
    std::vector<bool> toggles;
    // Records every toggled signal, to show it fires only when the state really changes.
    QObject::connect(&lamp, &Lamp::toggled, [&](bool on) { toggles.push_back(on); });
    // A fresh lamp shows its dim colour, which must have a lower HSV value than the on colour.
    const QColor dim = lamp.currentColor();
    EXPECT_LT(dim.value(), lamp.onColor().value());
    lamp.setChecked(true);
    // Setting the same state twice must emit toggled only once.
    lamp.setChecked(true);
    EXPECT_EQ(lamp.currentColor(), lamp.onColor());
    lamp.setLit(false);
    EXPECT_EQ(lamp.currentColor(), dim);
    // setLit(false) emitting false shows that it drives the same checked state as setChecked.
    EXPECT_EQ(toggles, std::vector<bool>({true, false}));
}
