// The service report's data from plain inputs: the configuration compared
// field by field, the analyzer's clock against the computer's, the lamps
// and the actions in words, the chart of the last hour.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/report/ServiceReport.h"

namespace kestro::report {
namespace {

// 2026-12-11 10:00:00 at UTC+01:00, a Friday.
constexpr TimeStamp kTenOClock{1796979600000, 3600};

// Slave ID 17, 19200 baud and each full scale 1.5 plus its index, so fullScale[0] is 1.5 and
// fullScale[11] is 12.5. Tests use it as both the file's block and the analyzer's, then change one
// field to make a difference.
ConfigurationBlock numberedBlock() {
    ConfigurationBlock block;
    block.slaveId = 17;
    block.baud = 19200;
    for (size_t i = 0; i < block.fullScale.size(); ++i)
        block.fullScale[i] = 1.5f + float(i);
    return block;
}

// The report's time is kTenOClock and only the configuration in effect is filled. There is no
// read-back, snapshot, wiring, history or action until a test adds one.
ReportInputs inputs() {
    ReportInputs in;
    in.created = kTenOClock;
    in.configuration = {"Feeder 3", "/plant/plant.cfg", numberedBlock()};
    return in;
}

TEST(ReportConfigurationTest, TheAnalyzersBlockIsComparedFieldByField) {
    ReportInputs in = inputs();
    ConfigurationBlock device = numberedBlock();
    // Baud is the first differing field: 19200 in effect against 9600 read back.
    device.baud = 9600;
    // fullScale[i] lands in row 2 + i after Slave ID and Baud, so this change shows in
    // configuration[13].
    device.fullScale[11] = 500.0f;  // EngVt
    // Sixteen bytes, trailing blanks and NULs included; the length argument keeps the NULs in the
    // string. The report must give it back as "RVX82A V1.10".
    device.firmware = std::string("RVX82A V1.10  \0\0", 16);
    in.readBack = ConfigurationReadBack{kTenOClock, device};
    // This chooses the read-back wording "From the last upload." rather than the "Read for this
    // report." of AnEqualBlockMatches.
    in.readBackFromUpload = true;

    // The second argument is the decimal separator for numbers written into text. It does not
    // touch the numeric fields checked here.
    const ServiceReport r = BuildReport(in, '.');

    // Fourteen rows: Slave ID, Baud, then the twelve full scales in block order.
    ASSERT_EQ(r.configuration.size(), 14u);
    EXPECT_EQ(r.configuration[0].label, "Slave ID");
    EXPECT_EQ(r.configuration[0].inEffect, 17);
    EXPECT_EQ(r.configuration[0].analyzer, 17);
    EXPECT_FALSE(r.configuration[0].differs);
    EXPECT_EQ(r.configuration[1].label, "Baud");
    EXPECT_EQ(r.configuration[1].unit, "bit/s");
    EXPECT_EQ(r.configuration[1].inEffect, 19200);
    EXPECT_EQ(r.configuration[1].analyzer, 9600);
    EXPECT_TRUE(r.configuration[1].differs);
    EXPECT_EQ(r.configuration[2].label, "Ir input full scale");
    EXPECT_EQ(r.configuration[2].unit, "A");
    // Values stay numeric; only `decimals` says how many places to show. That is three for every
    // full scale.
    EXPECT_EQ(r.configuration[2].inEffect, 1.5);
    EXPECT_EQ(r.configuration[2].decimals, 3);
    EXPECT_FALSE(r.configuration[2].differs);
    EXPECT_EQ(r.configuration[7].label, "Vt input full scale");
    EXPECT_EQ(r.configuration[7].unit, "V");
    EXPECT_EQ(r.configuration[13].label, "Vt engineering full scale");
    EXPECT_EQ(r.configuration[13].inEffect, 12.5);
    EXPECT_EQ(r.configuration[13].analyzer, 500.0);
    EXPECT_TRUE(r.configuration[13].differs);
    // One differing row is enough to clear the overall match.
    EXPECT_FALSE(r.configurationMatches);
    EXPECT_EQ(r.firmware, "RVX82A V1.10");
    EXPECT_EQ(r.readBackSource, "From the last upload.");
    EXPECT_EQ(r.configurationName, "Feeder 3");
    EXPECT_EQ(r.configurationFile, "/plant/plant.cfg");
}

TEST(ReportConfigurationTest, ABlockThatWasNotReadLeavesTheAnalyzerColumnEmptyAndSaysWhy) {
    ReportInputs in = inputs();
    // A firmware word in the file's block is not reported, because the report's firmware comes
    // only from the analyzer's read-back.
    in.configuration.block.firmware = "RVX82A V1.10";  // the file's word, not the analyzer's
    in.readBackFailure = "the analyzer did not answer the read";

    const ServiceReport r = BuildReport(in, '.');

    for (const ConfigurationField& f : r.configuration) {
        // With no read-back every analyzer cell is empty and nothing can differ.
        EXPECT_FALSE(f.analyzer) << f.label;
        EXPECT_FALSE(f.differs) << f.label;
    }
    // An unread block never counts as a match, even though no row differs.
    EXPECT_FALSE(r.configurationMatches);
    EXPECT_EQ(r.firmware, "");
    EXPECT_EQ(r.readBackSource,
              "Not read from the analyzer: the analyzer did not answer the read.");
}

TEST(ReportConfigurationTest, AnEqualBlockMatches) {
    ReportInputs in = inputs();
    in.readBack = ConfigurationReadBack{kTenOClock, numberedBlock()};
    const ServiceReport r = BuildReport(in, '.');
    EXPECT_TRUE(r.configurationMatches);
    EXPECT_EQ(r.readBackSource, "Read for this report.");
}

// The analyzer's clock as read, the drift in seconds expected from it (none when the clock is not
// valid), and its expected text.
struct ClockCase {
    const char* name;
    DeviceClock device;
    std::optional<double> drift;
    const char* text;
};

class ReportClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ReportClockTest, TheDriftIsTheAnalyzersLocalTimeLessTheComputers) {
    ReportInputs in = inputs();
    ReadingSnapshot snapshot;
    snapshot.taken = kTenOClock;
    snapshot.deviceClock = GetParam().device;
    in.snapshot = snapshot;

    const ServiceReport r = BuildReport(in, '.');

    // A drift exists exactly when the analyzer's clock is valid; the default DeviceClock of
    // NotValid gives none.
    ASSERT_EQ(r.clock.has_value(), GetParam().drift.has_value());
    if (!r.clock)
        return;
    // Drift is the analyzer's local time less the snapshot's time. 10:00:03 against 10:00:00 gives
    // 3, 09:59:00 gives -60, and the next day at 10:00 gives 86400.
    EXPECT_EQ(r.clock->driftSeconds, *GetParam().drift);
    EXPECT_EQ(r.clock->deviceText, GetParam().text);
    // The computer's side of the comparison is the moment the snapshot was taken.
    EXPECT_EQ(r.clock->computer.msSinceEpoch, kTenOClock.msSinceEpoch);
}

// Each case is named by its `name` field; the text is day:month:year, time, weekday.
INSTANTIATE_TEST_SUITE_P(
    Clocks, ReportClockTest,
    ::testing::Values(
        ClockCase{"Ahead", {true, 2026, 12, 11, 10, 0, 3, 5}, 3, "11:12:2026, 10:00:03, Friday"},
        ClockCase{"Behind", {true, 2026, 12, 11, 9, 59, 0, 5}, -60, "11:12:2026, 09:59:00, Friday"},
        ClockCase{"ADayAhead",
                  {true, 2026, 12, 12, 10, 0, 0, 6},
                  86400,
                  "12:12:2026, 10:00:00, Saturday"},
        ClockCase{"NotValid", {}, std::nullopt, ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ReportReadingsTest, EveryQuantityWithItsUnitAndTheScreensDecimals) {
    ReportInputs in = inputs();
    ReadingSnapshot snapshot;
    snapshot.values[size_t(Quantity::Ir)] = 4.96;
    snapshot.values[size_t(Quantity::PF)] = 0.87;
    snapshot.values[size_t(Quantity::ActiveEnergy)] = 1523.4;
    snapshot.taken = kTenOClock;
    in.snapshot = snapshot;

    // Every quantity gets a row even when the snapshot leaves it unset; here only three are given.
    const ServiceReport r = BuildReport(in, '.');

    ASSERT_EQ(r.readings.size(), 20u);
    EXPECT_EQ(r.readings[0].name, "Ir");
    EXPECT_EQ(r.readings[0].unit, "A");
    // The value is kept unrounded (4.96) while `decimals` is 1, so rounding happens only where it
    // is shown.
    EXPECT_EQ(r.readings[0].value, 4.96);
    EXPECT_EQ(r.readings[0].decimals, 1);
    EXPECT_EQ(r.readings[3].name, "Vr");
    EXPECT_EQ(r.readings[3].decimals, 0);
    EXPECT_EQ(r.readings[15].name, "PF");
    EXPECT_EQ(r.readings[15].unit, "");
    EXPECT_EQ(r.readings[15].decimals, 2);
    // The degree sign is written as a UTF-8 escape so the comparison does not depend on the source
    // file's encoding.
    EXPECT_EQ(r.readings[17].unit, "\u00B0C");
    EXPECT_EQ(r.readings[18].name, "Energy P");
    EXPECT_EQ(r.readings[18].unit, "kWh");
    EXPECT_EQ(r.readings[18].value, 1523.4);
    ASSERT_TRUE(r.readingTaken);
    EXPECT_EQ(r.readingTaken->msSinceEpoch, kTenOClock.msSinceEpoch);
}

TEST(ReportReadingsTest, TheLampsInWords) {
    ReportInputs in = inputs();
    ReadingSnapshot snapshot;
    // A default snapshot has no lamp lit and every power flowing forward.
    in.snapshot = snapshot;
    EXPECT_EQ(BuildReport(in, '.').lamps,
              (std::vector<std::string>{"Fault lamps: none lit",
                                        "Active power: PR forward, PS forward, PT forward",
                                        "Reactive power: QR forward, QS forward, QT forward"}));

    in.snapshot->status.phaseSequenceFault = true;
    // Status indexes 0, 1 and 2 are phases R, S and T, as the expected words show: phaseLoss[0] is
    // R, activeReverse[1] is PS, reactiveReverse[2] is QT.
    in.snapshot->status.phaseLoss[0] = true;
    in.snapshot->status.activeReverse[1] = true;
    in.snapshot->status.reactiveReverse[2] = true;
    EXPECT_EQ(BuildReport(in, '.').lamps,
              (std::vector<std::string>{"Fault lamps lit: Sequence fault, R phase loss",
                                        "Active power: PR forward, PS reverse, PT forward",
                                        "Reactive power: QR forward, QS forward, QT reverse"}));
}

TEST(ReportWiringTest, TheFindingsSayWhatAndWhatToCheck) {
    ReportInputs in = inputs();
    wiring::WiringPicture picture;
    // A finding reads "what - check"; one with an empty check is just its `what`, with no dash.
    picture.findings = {{wiring::FindingKind::CtReversed, 2, "S reversed", "turn the CT"},
                        {wiring::FindingKind::NoFault, 0, "No wiring fault found", ""}};
    in.wiring = picture;
    EXPECT_EQ(BuildReport(in, '.').findings,
              (std::vector<std::string>{"S reversed - turn the CT", "No wiring fault found"}));
}

struct SeparatorCase {
    const char* name;
    char separator;
    const char* calibration;
    const char* reset;
};

class ReportActionsTest : public ::testing::TestWithParam<SeparatorCase> {};

// Only the calibration's applied inputs depend on the separator. The reset's meter reading and the
// clock text read the same in both cases.
TEST_P(ReportActionsTest, EachActionInWordsWithTheScreensSeparator) {
    ReportInputs in = inputs();
    ActionRecord download;
    download.at = kTenOClock;
    download.kind = ActionKind::Download;
    download.configurationName = "Feeder 3";
    download.configuration = numberedBlock();
    download.outcome = "Configuration downloaded.";
    ActionRecord calibration;
    calibration.kind = ActionKind::Calibration;
    // The control word is written as four upper-case hex digits followed by "h", together with the
    // items it ticks.
    calibration.calControl = 0x1C7;
    // Applied inputs are written with three decimals, so 230.25 becomes "230.250", or "230,250"
    // with a comma separator.
    calibration.appliedInputs = {5, 5, 5, 230, 230, 230.25f};
    calibration.outcome = "Calibration failed.";
    calibration.failed = true;
    ActionRecord reset;
    reset.kind = ActionKind::EnergyReset;
    reset.meter = EnergyMeter::KVarh;
    // The meter's reading before the reset is rounded to a whole number: 312.8 becomes "313" in
    // both locales.
    reset.meterBefore = 312.8;
    reset.outcome = "Valid response received <10h>.";
    ActionRecord clock;
    clock.kind = ActionKind::ClockSetting;
    // No outcome is set, and the action's outcome reads "No answer yet".
    clock.clockSet = {true, 2026, 12, 11, 10, 0, 0, 5};
    in.actions = {download, calibration, reset, clock};

    const ServiceReport r = BuildReport(in, GetParam().separator);

    ASSERT_EQ(r.actions.size(), 4u);
    EXPECT_EQ(r.actions[0].what, "Download");
    EXPECT_EQ(r.actions[0].details, "Configuration \"Feeder 3\": slave ID 17, 19200 baud");
    EXPECT_EQ(r.actions[0].outcome, "Configuration downloaded.");
    EXPECT_EQ(r.actions[0].at.msSinceEpoch, kTenOClock.msSinceEpoch);
    EXPECT_FALSE(r.actions[0].failed);
    EXPECT_EQ(r.actions[1].what, "Calibration");
    EXPECT_EQ(r.actions[1].details, GetParam().calibration);
    EXPECT_EQ(r.actions[1].outcome, "Calibration failed.");
    EXPECT_TRUE(r.actions[1].failed);
    EXPECT_EQ(r.actions[2].what, "Energy reset");
    EXPECT_EQ(r.actions[2].details, GetParam().reset);
    EXPECT_EQ(r.actions[2].outcome, "Valid response received <10h>.");
    EXPECT_EQ(r.actions[3].what, "Clock setting");
    EXPECT_EQ(r.actions[3].details,
              "Set to 11:12:2026, 10:00:00, Friday from the computer's clock");
    EXPECT_EQ(r.actions[3].outcome, "No answer yet");
}

// The two cases differ only in the calibration text's separator.
INSTANTIATE_TEST_SUITE_P(
    Separators, ReportActionsTest,
    ::testing::Values(
        SeparatorCase{"Point", '.',
                      "Calibrate PR, PS, PT, VR, VS, VT (control word 01C7h); applied Ir 5.000 A, "
                      "Is 5.000 A, It 5.000 A, Vr 230.000 V, Vs 230.000 V, Vt 230.250 V",
                      "kVarh meter; it read 313 kVarh before the reset"},
        SeparatorCase{"Comma", ',',
                      "Calibrate PR, PS, PT, VR, VS, VT (control word 01C7h); applied Ir 5,000 A, "
                      "Is 5,000 A, It 5,000 A, Vr 230,000 V, Vs 230,000 V, Vt 230,250 V",
                      "kVarh meter; it read 313 kVarh before the reset"}),
    [](const auto& test) { return std::string(test.param.name); });

// The readings kept, `minutes` after 09:00 with Ir as given.
ReadingSnapshot readingAt(double minutes, float ir) {
    // Vr and P are fixed so their panels have values, while Ir varies per reading to show which
    // points are kept.
    ReadingSnapshot s;
    s.values[size_t(Quantity::Ir)] = ir;
    s.values[size_t(Quantity::Vr)] = 231.0f;
    s.values[size_t(Quantity::P)] = 1500.0f;
    // The time is 09:00 (an hour before kTenOClock) plus the minutes, so readingAt(30, …) is
    // 09:30:00 and readingAt(-0.5, …) is 08:59:30.
    s.taken = TimeStamp{kTenOClock.msSinceEpoch - 3600000 + int64_t(minutes * 60000), 3600};
    return s;
}

TEST(ReportTrendTest, TheHourBeforeTheReportWithItsBreaks) {
    TrendHistory history;
    // The window runs from 09:00:00 inclusive to the report time; this reading falls just outside
    // it, and so does the one at 60.5 minutes.
    history.readingTaken(readingAt(-0.5, 1.0f));  // 08:59:30, before the hour
    history.readingTaken(readingAt(0, 2.0f));     // 09:00:00, where it begins
    history.readingTaken(readingAt(30, 3.0f));
    // A missed reading adds a point of its own at 09:31, with no value, between 09:30 and 09:32.
    history.readingMissed({readingAt(31, 0).taken, "No response from slave device."});
    history.readingTaken(readingAt(32, 4.0f));
    history.readingTaken(readingAt(60.5, 5.0f));  // 10:00:30, after the report
    ReportInputs in = inputs();
    in.history = &history;

    const ServiceReport r = BuildReport(in, '.');

    ASSERT_TRUE(r.trend);
    EXPECT_EQ(r.trend->from.msSinceEpoch, kTenOClock.msSinceEpoch - 3600000);
    EXPECT_EQ(r.trend->to.msSinceEpoch, kTenOClock.msSinceEpoch);
    const double nine = (kTenOClock.msSinceEpoch - 3600000) / 1000.0;
    // Times are seconds since the epoch: 09:00, 09:30 (+1800), the miss at 09:31 (+1860) and 09:32
    // (+1920).
    EXPECT_EQ(r.trend->times, (std::vector<double>{nine, nine + 1800, nine + 1860, nine + 1920}));
    ASSERT_EQ(r.trend->panels.size(), 3u);
    const std::pair<const char*, const char*> panels[] = {
        {"Phase currents", "A"}, {"Phase voltages", "V"}, {"Total active power", "W"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.trend->panels[i].title, panels[i].first);
        EXPECT_EQ(r.trend->panels[i].unit, panels[i].second);
    }
    const TrendLine& ir = r.trend->panels[0].lines[0];
    EXPECT_EQ(ir.name, "Ir");
    ASSERT_EQ(ir.values.size(), 4u);
    EXPECT_EQ(ir.values[0], 2.0);
    EXPECT_EQ(ir.values[1], 3.0);
    // The miss is NaN in every line, which breaks the drawn line between 09:30 and 09:32.
    EXPECT_TRUE(std::isnan(ir.values[2]));
    EXPECT_EQ(ir.values[3], 4.0);
    EXPECT_EQ(r.trend->panels[1].lines[0].name, "Vr");
    EXPECT_EQ(r.trend->panels[1].lines[2].name, "Vt");
    // The power panel has only the total P, while the voltage panel has three lines, Vr to Vt.
    ASSERT_EQ(r.trend->panels[2].lines.size(), 1u);
    EXPECT_EQ(r.trend->panels[2].lines[0].name, "P");
    EXPECT_EQ(r.trend->panels[2].lines[0].values[3], 1500.0);
}

TEST(ReportTrendTest, NoChartWithoutAReadingInTheHour) {
    TrendHistory history;
    // One reading before the hour and one miss inside it: a miss alone makes no chart.
    history.readingTaken(readingAt(-1, 1.0f));
    history.readingMissed({readingAt(10, 0).taken, "No response from slave device."});
    ReportInputs in = inputs();
    in.history = &history;
    EXPECT_FALSE(BuildReport(in, '.').trend);
    // A null history also leaves the report without a chart.
    in.history = nullptr;
    EXPECT_FALSE(BuildReport(in, '.').trend);
}

}  // namespace
}  // namespace kestro::report
