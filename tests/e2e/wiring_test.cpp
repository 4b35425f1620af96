// The wiring check against the simulated analyzer with each wiring fault
// of a site: the window, opened from the Tools menu, names the fault (or
// finds none) from the live readings. With KESTRO_DOCS_PICTURES set it
// saves a picture of each for the user guide.
#include <QAction>
#include <QLabel>
#include <QTest>
#include <QTextBrowser>

#include "tests/e2e/KestroFixture.h"
#include "tests/support/Named.h"
#include "tests/support/Waiting.h"
#include "tools/wiring/WiringWindow.h"

using namespace kestro;
using namespace kestro::test;

namespace {

// Three readings make a finding; a reading comes every 2 s.
constexpr int kFindingMs = 30000;

// `options` goes to the simulator, `finding` is the phrase the findings must contain, `picture` is
// the file name for the user guide, and `name` names the test.
struct WiringFault {
    const char* name;
    QStringList options;
    const char* finding;
    const char* picture;
};

// gtest finds this overload by argument-dependent lookup, so failure output prints the case's name
// instead of the struct's raw bytes.
void PrintTo(const WiringFault& fault, std::ostream* os) {
    *os << fault.name;
}

class WiringCheckOnSimulator : public KestroTest,
                               public ::testing::WithParamInterface<WiringFault> {};

TEST_P(WiringCheckOnSimulator, NamesTheFaultTheSiteHas) {
    // Each parameter starts a simulator with its own fault options.
    const WiringFault& fault = GetParam();
    ASSERT_NO_FATAL_FAILURE(startSimulator(fault.options));
    ASSERT_NO_FATAL_FAILURE(startKestro());
    ASSERT_TRUE(status->waitFor(kValid, kFirstAnswerMs)) << status->history().toStdString();

    // The window is expected to be visible as soon as the action has run.
    Named<QAction>(window(), "bbWiringCheck")->trigger();
    WiringWindow& wiring = window().wiringWindow();
    ASSERT_TRUE(wiring.isVisible());
    const auto findings = [&] {
        return Named<QTextBrowser>(wiring, "findingsView")->toPlainText();
    };
    // The finding may take up to 30 s, which leaves room beyond three readings at 2 s each.
    EXPECT_TRUE(waitUntil([&] { return findings().contains(fault.finding); }, kFindingMs))
        << findings().toStdString();
    // In the healthy case the finding must be the whole text; for a fault, other findings may
    // appear beside the expected one.
    if (QString(fault.finding) == "No wiring fault found") {
        EXPECT_EQ(findings().trimmed(), fault.finding);
    }
    // While answers keep arriving, the picture must exist and must not be marked old.
    ASSERT_TRUE(wiring.picture());
    EXPECT_FALSE(wiring.picture()->old);
    EXPECT_TRUE(Named<QLabel>(wiring, "stateLabel")->text().startsWith("Live: the reading of"));

    const QString pictures = qEnvironmentVariable("KESTRO_DOCS_PICTURES");
    // Pictures are saved only when the variable names a directory.
    if (!pictures.isEmpty()) {
        // A fixed size keeps every user-guide picture the same size; the 200 ms wait lets the
        // resized layout paint before it is grabbed.
        wiring.resize(1060, 600);
        QTest::qWait(200);
        EXPECT_TRUE(wiring.grab().save(QDir(pictures).filePath(fault.picture)));
    }
}

// Four cases run, one healthy and three faulty; the lambda makes each case's name the suffix of
// its test, for example .../ReversedCt.
INSTANTIATE_TEST_SUITE_P(
    Faults, WiringCheckOnSimulator,
    ::testing::Values(WiringFault{"Healthy", {}, "No wiring fault found", "wiring-healthy.png"},
                      WiringFault{
                          "ReversedCt",
                          {"--reverse-ct", "S"},
                          "Active power flows back on phase S, though the site only consumes.",
                          "wiring-reversed-ct.png"},
                      WiringFault{"SwappedCts",
                                  {"--swap-ct", "S,T"},
                                  "The CTs of phases S and T are probably swapped",
                                  "wiring-swapped-cts.png"},
                      WiringFault{"MissingVoltage",
                                  {"--missing-voltage", "T"},
                                  "Phase T carries current but has no voltage.",
                                  "wiring-missing-voltage.png"}),
    [](const ::testing::TestParamInfo<WiringFault>& test) { return test.param.name; });

// The simulator stops answering: the window says so and keeps the last
// picture, marked as old.
TEST_F(KestroTest, WiringCheckMarksItsPictureOldWhenReadingsStop) {
    // The reversed CT on S gives a finding mentioning "phase S", which must still be there after
    // the readings stop.
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--reverse-ct", "S"}));
    ASSERT_NO_FATAL_FAILURE(startKestro());
    ASSERT_TRUE(status->waitFor(kValid, kFirstAnswerMs)) << status->history().toStdString();
    Named<QAction>(window(), "bbWiringCheck")->trigger();
    WiringWindow& wiring = window().wiringWindow();
    ASSERT_TRUE(waitUntil(
        [&] {
            return Named<QTextBrowser>(wiring, "findingsView")->toPlainText().contains("phase S");
        },
        kFindingMs));

    // The simulator is started again with the same fault plus --silent, so polls stop being
    // answered.
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--reverse-ct", "S", "--silent"}));
    // picture() is checked for null before its flag is read.
    EXPECT_TRUE(waitUntil([&] { return wiring.picture() && wiring.picture()->old; }, kFindingMs));
    EXPECT_TRUE(Named<QLabel>(wiring, "stateLabel")->text().startsWith("Readings have stopped ("))
        << Named<QLabel>(wiring, "stateLabel")->text().toStdString();
    // The findings from before the silence remain on display.
    EXPECT_TRUE(Named<QTextBrowser>(wiring, "findingsView")->toPlainText().contains("phase S"));

    const QString pictures = qEnvironmentVariable("KESTRO_DOCS_PICTURES");
    if (!pictures.isEmpty()) {
        wiring.resize(1060, 600);
        QTest::qWait(200);
        // This saves a picture of the stale state under a fixed name.
        EXPECT_TRUE(wiring.grab().save(QDir(pictures).filePath("wiring-old.png")));
    }
}

}  // namespace
