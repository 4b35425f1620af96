// The analyzer's readings travel from the simulator's model over the link
// into the main window's indicators, formatted for the user's locale.
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "platform/Lamp.h"
#include "sim/model/DeviceModel.h"
#include "tests/e2e/KestroFixture.h"
#include "tests/support/Named.h"

using namespace kestro;
using namespace kestro::test;

namespace {

// A value as the display should write it: the float the register carries,
// with the locale's decimal separator.
QString Shown(double value, int decimals) {
    // Narrowing to float and back makes the expected text round from the same single-precision
    // value the display receives, not from the model's double. QLocale() reads the default locale,
    // so this must run after the test sets it; with a comma locale, 12.5 becomes "12,5".
    return QString::number(double(float(value)), 'f', decimals)
        .replace('.', QLocale().decimalPoint());
}

// The fixture is parameterized by LocaleCase, so each instantiated locale runs the whole test
// once.
class LiveReadingsOnSimulator : public KestroTest,
                                public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(LiveReadingsOnSimulator, IndicatorsShowWhatTheAnalyzerMeasures) {
    // Setting the default before the program starts means the window's formatting and Shown() both
    // use the case's locale.
    QLocale::setDefault(GetParam().locale());  // the fixture puts it back
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--reverse-p", "S"}));
    ASSERT_NO_FATAL_FAILURE(startKestro());
    // Indicators hold polled values only after a valid answer; on failure the status panel's
    // history is printed.
    ASSERT_TRUE(status->waitFor(kValid, kFirstAnswerMs)) << status->history().toStdString();

    // The same device, standing still as the simulator does with --freeze.
    sim::DeviceModel model;
    // Index 1 is phase S, as the rows below pair IndIr, IndIs and IndIt with phase[0], [1] and
    // [2].
    model.faults.phase[1].reverseP = true;
    // Readings are taken once; because the simulated device stands still, they must equal what the
    // window already shows.
    const sim::Readings r = model.readings();
    TfrmMain& w = window();
    // Each row pairs an indicator's text, read once at this point, with the expected text, and
    // keeps the name so a failing row can be identified. For IndS, P and Q are each rounded as
    // floats before hypot: P 3000.4 and Q 4000.4 become 3000 and 4000, giving 5000.
    const struct {
        const char* name;
        QString text;
        QString expected;
    } rows[] = {
        {"IndIr", Named<QLabel>(w, "IndIr")->text(), Shown(r.phase[0].i, 1)},
        {"IndIs", Named<QLabel>(w, "IndIs")->text(), Shown(r.phase[1].i, 1)},
        {"IndIt", Named<QLabel>(w, "IndIt")->text(), Shown(r.phase[2].i, 1)},
        {"IndVr", Named<QLabel>(w, "IndVr")->text(), Shown(r.phase[0].v, 0)},
        {"IndVs", Named<QLabel>(w, "IndVs")->text(), Shown(r.phase[1].v, 0)},
        {"IndVt", Named<QLabel>(w, "IndVt")->text(), Shown(r.phase[2].v, 0)},
        {"IndPr", Named<QLabel>(w, "IndPr")->text(), Shown(r.phase[0].p, 0)},
        {"IndPs", Named<QLabel>(w, "IndPs")->text(), Shown(r.phase[1].p, 0)},
        {"IndPt", Named<QLabel>(w, "IndPt")->text(), Shown(r.phase[2].p, 0)},
        {"IndQr", Named<QLabel>(w, "IndQr")->text(), Shown(r.phase[0].q, 0)},
        {"IndQs", Named<QLabel>(w, "IndQs")->text(), Shown(r.phase[1].q, 0)},
        {"IndQt", Named<QLabel>(w, "IndQt")->text(), Shown(r.phase[2].q, 0)},
        {"IndP", Named<QLabel>(w, "IndP")->text(), Shown(r.p, 0)},
        {"IndQ", Named<QLabel>(w, "IndQ")->text(), Shown(r.q, 0)},
        {"IndS", Named<QLabel>(w, "IndS")->text(),
         Shown(std::hypot(std::round(float(r.p)), std::round(float(r.q))), 0)},
        {"IndCos", Named<QLabel>(w, "IndCos")->text(), Shown(r.pf, 2)},
        {"IndF", Named<QLabel>(w, "IndF")->text(), Shown(r.f, 0)},
        {"IndTemp", Named<QLabel>(w, "IndTemp")->text(), Shown(r.temperature, 0)},
        {"IndPtot", Named<QLineEdit>(w, "IndPtot")->text(), Shown(model.activeEnergy(), 0)},
        {"IndQTot", Named<QLineEdit>(w, "IndQTot")->text(), Shown(model.reactiveEnergy(), 0)},
        {"edRTC", Named<QLineEdit>(w, "edRTC")->text(), "12:09:2026, 14:35:07, Saturday"},
    };
    // Comparing std::string makes gtest print both texts, and the row name marks which indicator
    // differs.
    for (const auto& row : rows)
        EXPECT_EQ(row.text.toStdString(), row.expected.toStdString()) << row.name;

    // Power flows forward except the active power of phase S; no faults.
    EXPECT_TRUE(Named<kestro::Lamp>(w, "LEDPrFwd")->isChecked() &&
                Named<kestro::Lamp>(w, "LEDPtFwd")->isChecked() &&
                Named<kestro::Lamp>(w, "LEDQsFwd")->isChecked());
    // Only phase S's active power runs backwards, so its reverse lamp must be lit.
    EXPECT_TRUE(Named<kestro::Lamp>(w, "LEDPsRev")->isChecked());
    // Phase S shows no forward lamp, and phase R, which is not reversed, shows no reverse lamp.
    EXPECT_FALSE(Named<kestro::Lamp>(w, "LEDPsFwd")->isChecked() ||
                 Named<kestro::Lamp>(w, "LEDPrRev")->isChecked());
    // Each fault lamp is checked on its own, and a failure names the lamp by its object name.
    for (const Lamp* fault :
         {Named<kestro::Lamp>(w, "LEDPhaseSeqErr"), Named<kestro::Lamp>(w, "LEDMissingPhase"),
          Named<kestro::Lamp>(w, "LEDSignalLoss"), Named<kestro::Lamp>(w, "LEDLossR"),
          Named<kestro::Lamp>(w, "LEDLossS"), Named<kestro::Lamp>(w, "LEDLossT")})
        EXPECT_FALSE(fault->isChecked()) << fault->objectName().toStdString();
}

// Two runs, one with kPointLocale and one with kCommaLocale; LocaleName supplies each run's name
// suffix.
INSTANTIATE_TEST_SUITE_P(Locales, LiveReadingsOnSimulator,
                         ::testing::Values(kPointLocale, kCommaLocale), LocaleName);

}  // namespace
