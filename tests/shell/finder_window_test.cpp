// Tools > Find analyzer on the main window, offscreen, with an analyzer at
// address 17 on the virtual line: found with its firmware text, chosen into
// the Slave ID field, polling resumed at the new address; a cancel in the
// middle; no port.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include "modbus/DB_Modbus.h"
#include "modbus/Ports.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/Named.h"
#include "tests/support/core/ScriptedSlave.h"
#include "tools/finder/FinderWindow.h"

using namespace kestro;
using namespace kestro::test;

namespace {

// The scripted analyzer answers only at address 17. A search that starts from the main window's
// default Slave ID 1 therefore finds it only by asking other addresses.
class FinderWindowTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        // "RVX82A V2.07" two characters a register, the low byte first.
        const char text[] = "RVX82A V2.07";
        // Six registers hold the 12 characters, without the terminating zero; register 27, for
        // example, is 'V' << 8 | 'R'.
        for (size_t i = 0; i < 6; ++i)
            slave.holdingRegisters[27 + i] = uint16_t(uint8_t(text[2 * i + 1]) << 8 | text[2 * i]);
        slave.attachTo(platform);
    }

    // Runs `inside` while the finder is shown from the Tools menu; a finder
    // left open is ended.
    void withFinder(const std::function<void(FinderWindow&)>& inside) {
        bool shown = false;
        // The zero timer fires inside the event loop of the modal finder that trigger opens, so
        // inside runs while the finder is up. It is also why shown can only be checked once
        // trigger has returned.
        QTimer::singleShot(0, [&] {
            auto* finder = qobject_cast<FinderWindow*>(QApplication::activeModalWidget());
            shown = finder != nullptr;
            if (!finder)
                return;
            inside(*finder);
            if (finder->isVisible())
                finder->done(QDialog::Rejected);
        });
        Named<QAction>(*window, "bbFindAnalyzer")->trigger();
        EXPECT_TRUE(shown) << "the finder did not come up modally";
    }
    // True if the search ends within maxMs of virtual time.
    bool finished(FinderWindow& finder, int64_t maxMs) {
        return platform.clock.runUntil([&] { return !finder.running(); }, maxMs);
    }
    // Scan requests (44 registers) that reached `address` in the next 3 s.
    size_t scanRequestsTo(uint8_t address) {
        // Moving the slave to `address` for three virtual seconds shows where polling now goes.
        // Only 44-register reads count, so other requests are ignored; the slave's own address is
        // put back afterwards.
        slave.requests.clear();
        const uint8_t kept = slave.address;
        slave.address = address;
        platform.clock.advanceMs(3000);
        slave.address = kept;
        return size_t(std::count_if(slave.requests.begin(), slave.requests.end(),
                                    [](const SlaveRequest& r) { return r.count == 44; }));
    }

    ScriptedSlave slave{17};
};

}  // namespace

// The range 10 to 20 contains 17; polling stops while the search holds the line and is back on
// when it ends.
TEST_F(FinderWindowTest, TheAnalyzerFoundIsChosenIntoTheSlaveIdFieldAndPollingGoesOnThere) {
    start({PressOk()});
    platform.clock.advanceMs(1000);
    EXPECT_EQ(Named<QAction>(*window, "bbFindAnalyzer")->text(), "Find analyzer...");
    EXPECT_EQ(Named<QSpinBox>(*window, "seSlaveID")->value(), 1);

    withFinder([&](FinderWindow& finder) {
        EXPECT_EQ(finder.windowTitle(), "Find analyzer");
        EXPECT_EQ(Named<QSpinBox>(finder, "firstAddress")->value(), 1);
        EXPECT_EQ(Named<QSpinBox>(finder, "lastAddress")->value(), 247);
        Named<QSpinBox>(finder, "firstAddress")->setValue(10);
        Named<QSpinBox>(finder, "lastAddress")->setValue(20);
        Named<QPushButton>(finder, "startButton")->click();
        EXPECT_FALSE(Named<QPushButton>(finder, "closeButton")->isEnabled());
        EXPECT_TRUE(Named<QPushButton>(finder, "cancelButton")->isEnabled());
        // Progress 3 means addresses 10, 11 and 12 are done, hence the label for address 13.
        ASSERT_TRUE(platform.clock.runUntil(
            [&] { return Named<QProgressBar>(finder, "progress")->value() == 3; }, 5000));
        EXPECT_EQ(Named<QLabel>(finder, "progressLabel")->text(),
                  "Asking address 13 at 9600 baud...");
        EXPECT_FALSE(window->tmrPoll->enabled());

        ASSERT_TRUE(finished(finder, 10000));
        EXPECT_EQ(Named<QLabel>(finder, "resultLabel")->text(), "Found 1 analyzer.");
        ASSERT_EQ(Named<QTreeWidget>(finder, "foundList")->topLevelItemCount(), 1);
        const QTreeWidgetItem* item = Named<QTreeWidget>(finder, "foundList")->topLevelItem(0);
        EXPECT_EQ(item->text(0), "17");
        EXPECT_EQ(item->text(1), "9600");
        EXPECT_EQ(item->text(2), "RVX82A V2.07");
        EXPECT_TRUE(Named<QPushButton>(finder, "useButton")->isEnabled());
        // The analyzer answers at the port's own rate of 9600 baud, and the test expects the
        // rescue button to stay off in that case.
        EXPECT_FALSE(Named<QPushButton>(finder, "rescueButton")->isEnabled());
        EXPECT_TRUE(window->tmrPoll->enabled());
        Named<QPushButton>(finder, "useButton")->click();
        EXPECT_FALSE(finder.isVisible());
    });
    // Use puts the address both into the Slave ID field and into the Modbus target, and polling
    // then reaches address 17.
    EXPECT_EQ(Named<QSpinBox>(*window, "seSlaveID")->value(), 17);
    EXPECT_EQ(DB_Modbus.TargetSlave, 17);
    EXPECT_GT(scanRequestsTo(17), 0u);
    EXPECT_EQ(window->sbMainPanel(2)->text(), "Valid response received <04h>.");
}

TEST_F(FinderWindowTest, CancelInTheMiddleEndsTheSearchAndTheScanGoesOnUnchanged) {
    start({PressOk()});
    platform.clock.advanceMs(1000);
    withFinder([&](FinderWindow& finder) {
        Named<QPushButton>(finder, "startButton")->click();
        ASSERT_TRUE(platform.clock.runUntil(
            [&] { return Named<QProgressBar>(finder, "progress")->value() == 5; }, 5000));
        // While the search runs, a plain reject must not close the finder; only Cancel ends it,
        // and only after the request already out.
        finder.reject();
        EXPECT_TRUE(finder.isVisible()) << "no closing while the finder holds the line";
        Named<QPushButton>(finder, "cancelButton")->click();
        EXPECT_EQ(Named<QLabel>(finder, "progressLabel")->text(),
                  "Cancelling after the request now out...");
        ASSERT_TRUE(finished(finder, 2000));
        EXPECT_EQ(Named<QLabel>(finder, "resultLabel")->text(), "Cancelled. Polling goes on.");
        // The progress stays where the cancel came and the port keeps 9600 baud.
        EXPECT_EQ(Named<QProgressBar>(finder, "progress")->value(), 5);
        EXPECT_EQ(Named<QTreeWidget>(finder, "foundList")->topLevelItemCount(), 0);
        EXPECT_TRUE(Named<QPushButton>(finder, "closeButton")->isEnabled());
        EXPECT_EQ(Ports.ComPort->settings().baud, 9600);
        Named<QPushButton>(finder, "closeButton")->click();
        EXPECT_FALSE(finder.isVisible());
    });
    EXPECT_EQ(Named<QSpinBox>(*window, "seSlaveID")->value(), 1);
    EXPECT_TRUE(window->tmrPoll->enabled());
    EXPECT_GT(scanRequestsTo(1), 0u);
}

// PressCancel leaves the main window with no open port, so Start only reports it and the slave
// never sees a request.
TEST_F(FinderWindowTest, WithoutAnOpenPortTheFinderSaysSoAndAsksNothing) {
    start({PressCancel()});
    withFinder([&](FinderWindow& finder) {
        Named<QPushButton>(finder, "startButton")->click();
        EXPECT_FALSE(finder.running());
        EXPECT_EQ(Named<QLabel>(finder, "resultLabel")->text(),
                  "No port is open. Choose a port first.");
        EXPECT_TRUE(Named<QPushButton>(finder, "startButton")->isEnabled());
    });
    EXPECT_TRUE(slave.requests.empty());
}
