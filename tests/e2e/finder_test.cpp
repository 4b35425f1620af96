// Tools > Find analyzer in the real program against rvx82a-sim on its
// pseudo-terminal: the simulator at address 17 found, chosen and polled; a
// cancel in the middle; a simulator at 19200 baud found by the baud search
// and brought back to 9600 baud, as the simulator itself reports.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include "tests/e2e/KestroFixture.h"
#include "tests/support/Named.h"
#include "tests/support/Waiting.h"
#include "tools/finder/FinderWindow.h"

using namespace kestro;
using namespace kestro::test;

namespace {

// Each address takes at most about 0.4 s; these bounds are for a loaded machine.
constexpr int kSearchMs = 60000;

class FinderOnSimulator : public KestroTest {
  protected:
    // Runs `inside` while the finder is shown from the Tools menu; a finder
    // left open is ended.
    void withFinder(const std::function<void(FinderWindow&)>& inside) {
        bool shown = false;
        // Queued before trigger(). The finder's modal loop runs it while the finder is the active
        // modal widget; a direct call would block in trigger() before inside could run.
        QTimer::singleShot(0, [&] {
            auto* finder = qobject_cast<FinderWindow*>(QApplication::activeModalWidget());
            shown = finder != nullptr;
            if (!finder)
                return;
            inside(*finder);
            // inside may already have closed the finder through Use or Close; if not, done() ends
            // the modal loop so trigger() returns.
            if (finder->isVisible())
                finder->done(QDialog::Rejected);
        });
        Named<QAction>(window(), "bbFindAnalyzer")->trigger();
        // False when the queued call found no modal FinderWindow; inside then never ran.
        EXPECT_TRUE(shown) << "the finder did not come up modally";
    }
    // A failed ASSERT here returns only from search, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    static void search(FinderWindow& finder, int first, int last, bool allRates) {
        Named<QSpinBox>(finder, "firstAddress")->setValue(first);
        Named<QSpinBox>(finder, "lastAddress")->setValue(last);
        Named<QCheckBox>(finder, "allRates")->setChecked(allRates);
        Named<QPushButton>(finder, "startButton")->click();
        ASSERT_TRUE(waitUntil([&] { return !finder.running(); }, kSearchMs));
    }
    static QStringList row(FinderWindow& finder, int index) {
        const QTreeWidgetItem* item = Named<QTreeWidget>(finder, "foundList")->topLevelItem(index);
        // A missing row gives an empty list, so the comparison fails and prints it.
        return item ? QStringList{item->text(0), item->text(1), item->text(2)} : QStringList{};
    }
    std::string diagnosis() {
        return (status->history() + "\n" + simulator->events().join('\n')).toStdString();
    }
};

}  // namespace

TEST_F(FinderOnSimulator, TheAnalyzerAtAddress17IsFoundChosenAndPolled) {
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--slave-id", "17"}));
    ASSERT_NO_FATAL_FAILURE(startKestro());
    // The simulator is at address 17 and the program polls another address, so it first sees no
    // response.
    ASSERT_TRUE(status->waitFor(kNoResponse, kFaultSeenMs)) << diagnosis();

    withFinder([&](FinderWindow& finder) {
        // Searches addresses 15 to 19 at 9600 baud only.
        ASSERT_NO_FATAL_FAILURE(search(finder, 15, 19, false));
        EXPECT_EQ(Named<QLabel>(finder, "resultLabel")->text(), "Found 1 analyzer.");
        EXPECT_EQ(row(finder, 0), (QStringList{"17", "9600", "RVX82A V1.10"})) << diagnosis();
        Named<QPushButton>(finder, "useButton")->click();
    });
    // Use copies the found address into the main window, where polling then gets valid answers.
    EXPECT_EQ(Named<QSpinBox>(window(), "seSlaveID")->value(), 17);
    EXPECT_TRUE(status->waitFor(kValid, kFirstAnswerMs)) << diagnosis();
}

TEST_F(FinderOnSimulator, CancelInTheMiddleLeavesPollingAsItWas) {
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    ASSERT_NO_FATAL_FAILURE(startKestro());
    ASSERT_TRUE(status->waitFor(kValid, kFirstAnswerMs)) << diagnosis();

    withFinder([&](FinderWindow& finder) {
        Named<QSpinBox>(finder, "firstAddress")->setValue(2);
        Named<QPushButton>(finder, "startButton")->click();
        // Cancel is pressed only after the progress bar reaches 3, so the search is already under
        // way.
        ASSERT_TRUE(waitUntil([&] { return Named<QProgressBar>(finder, "progress")->value() >= 3; },
                              kSearchMs));
        Named<QPushButton>(finder, "cancelButton")->click();
        ASSERT_TRUE(waitUntil([&] { return !finder.running(); }, kSearchMs));
        EXPECT_EQ(Named<QLabel>(finder, "resultLabel")->text(), "Cancelled. Polling goes on.");
        EXPECT_LT(Named<QProgressBar>(finder, "progress")->value(), 246);
        EXPECT_EQ(Named<QTreeWidget>(finder, "foundList")->topLevelItemCount(), 0);
        Named<QPushButton>(finder, "closeButton")->click();
    });
    // Cancel leaves the main window's address as it was.
    EXPECT_EQ(Named<QSpinBox>(window(), "seSlaveID")->value(), 1);
    EXPECT_TRUE(status->waitFor(kValid, kFirstAnswerMs)) << diagnosis();
}

TEST_F(FinderOnSimulator, AnAnalyzerAt19200BaudIsFoundAndBroughtBackTo9600) {
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--slave-id", "17", "--baud", "19200"}));
    ASSERT_NO_FATAL_FAILURE(startKestro());
    ASSERT_TRUE(status->waitFor(kNoResponse, kFaultSeenMs)) << diagnosis();

    withFinder([&](FinderWindow& finder) {
        ASSERT_NO_FATAL_FAILURE(search(finder, 16, 18, false));
        // The simulator runs at 19200 baud, so a search at 9600 alone finds nothing.
        EXPECT_EQ(Named<QTreeWidget>(finder, "foundList")->topLevelItemCount(), 0)
            << "silent at 9600 baud";

        ASSERT_NO_FATAL_FAILURE(search(finder, 16, 18, true));
        EXPECT_EQ(Named<QLabel>(finder, "resultLabel")->text(), "Found 1 analyzer.");
        EXPECT_EQ(row(finder, 0), (QStringList{"17", "19200", "RVX82A V1.10"})) << diagnosis();
        // Use is disabled for an analyzer found at 19200 baud, and the rescue is offered instead.
        EXPECT_FALSE(Named<QPushButton>(finder, "useButton")->isEnabled());
        ASSERT_TRUE(Named<QPushButton>(finder, "rescueButton")->isEnabled());

        Named<QPushButton>(finder, "rescueButton")->click();
        // The rescue runs like a search, so the test waits for it to end.
        ASSERT_TRUE(waitUntil([&] { return !finder.running(); }, kSearchMs));
        EXPECT_EQ(Named<QLabel>(finder, "resultLabel")->text(),
                  "The analyzer at address 17 answers at 9600 baud again.")
            << diagnosis();
        // The same row now reads 9600 baud.
        EXPECT_EQ(row(finder, 0), (QStringList{"17", "9600", "RVX82A V1.10"}));
        Named<QPushButton>(finder, "useButton")->click();
    });
    // The simulator's own view: it heard Kestro's 9600 baud as noise, took
    // the configuration with 9600 baud, and runs its line at 9600 now.
    EXPECT_TRUE(
        simulator->sawEvent("\"reason\":\"line speed\",\"master_baud\":9600,\"baud\":19200"))
        << diagnosis();
    // sawEvent matches substrings of the event lines, so the order of the keys matters.
    EXPECT_TRUE(simulator->sawEvent("\"block\":\"configuration\",\"baud\":9600,\"slave_id\":17"))
        << diagnosis();
    EXPECT_TRUE(simulator->sawEvent("{\"event\":\"baud\",\"baud\":9600}")) << diagnosis();
    // After the rescue, Use sets the main window to address 17 again.
    EXPECT_EQ(Named<QSpinBox>(window(), "seSlaveID")->value(), 17);
    EXPECT_TRUE(status->waitFor(kValid, kFirstAnswerMs)) << diagnosis();
}
