// The service report's data from what the program holds: the comparisons,
// the lamps and actions in words, the clock drift.
#include <cmath>
#include <cstdio>

#include "platform/core/NumberFormat.h"
#include "tools/report/ActionWords.h"
#include "tools/report/ServiceReport.h"

namespace kestro::report {

namespace {

// Label and unit of one full-scale entry of the report.
struct FieldInfo {
    const char* label;
    const char* unit;
};

// The full-scale values in the order of the configuration block.
constexpr FieldInfo kFullScaleFields[regmap::kFullScaleCount] = {
    {"Ir input full scale", "A"},       {"Is input full scale", "A"},
    {"It input full scale", "A"},       {"Vr input full scale", "V"},
    {"Vs input full scale", "V"},       {"Vt input full scale", "V"},
    {"Ir engineering full scale", "A"}, {"Is engineering full scale", "A"},
    {"It engineering full scale", "A"}, {"Vr engineering full scale", "V"},
    {"Vs engineering full scale", "V"}, {"Vt engineering full scale", "V"},
};
// As the configuration dialog shows a full-scale value once edited: "0.000".
constexpr int kFullScaleDecimals = 3;

// differs is set only when the analyzer gave a value and it is not exactly equal to the one in
// effect; with no analyzer value the field is never marked.
ConfigurationField field(const char* label, const char* unit, double inEffect,
                         std::optional<double> analyzer, int decimals) {
    ConfigurationField f{label, unit, inEffect, analyzer, decimals, false};
    f.differs = analyzer && *analyzer != inEffect;
    return f;
}

// Gives Slave ID, Baud, then the kFullScaleCount full-scale values in block order; with a null
// analyzer every analyzer column is empty.
std::vector<ConfigurationField> configurationFields(const ConfigurationBlock& inEffect,
                                                    const ConfigurationBlock* analyzer) {
    // Takes an accessor for one field of a block and calls it only when there is an analyzer
    // block.
    auto read = [analyzer](auto value) -> std::optional<double> {
        return analyzer ? std::optional<double>(value(*analyzer)) : std::nullopt;
    };
    std::vector<ConfigurationField> fields;
    fields.push_back(field("Slave ID", "", inEffect.slaveId,
                           read([](const ConfigurationBlock& b) { return b.slaveId; }), 0));
    fields.push_back(field("Baud", "bit/s", inEffect.baud,
                           read([](const ConfigurationBlock& b) { return b.baud; }), 0));
    for (size_t i = 0; i < regmap::kFullScaleCount; ++i) {
        fields.push_back(field(
            kFullScaleFields[i].label, kFullScaleFields[i].unit, inEffect.fullScale[i],
            read([i](const ConfigurationBlock& b) { return b.fullScale[i]; }), kFullScaleDecimals));
    }
    return fields;
}

// The decimals of each quantity on the main window.
int screenDecimals(Quantity q) {
    // Currents get 1 decimal and PF 2; every other quantity is shown as a whole number.
    switch (q) {
        case Quantity::Ir:
        case Quantity::Is:
        case Quantity::It:
            return 1;
        case Quantity::PF:
            return 2;
        default:
            return 0;
    }
}

// One line per entry of Quantities(), in its order; readingsPart in ReportDocument indexes this
// vector by Quantity value, so it relies on that order.
std::vector<ReadingLine> readingLines(const ReadingSnapshot& snapshot) {
    std::vector<ReadingLine> lines;
    for (const QuantityInfo& info : Quantities())
        lines.push_back(
            {info.name, info.unit, snapshot.value(info.quantity), screenDecimals(info.quantity)});
    return lines;
}

// Joins with ", ": {"a", "b"} gives "a, b", and an empty vector gives "".
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Always returns three lines: the lit lamps, then the active and reactive directions of all three
// phases.
std::vector<std::string> lampWords(const StatusFlags& status) {
    std::vector<std::string> lit;
    if (status.phaseSequenceFault)
        lit.push_back("Sequence fault");
    if (status.missingPhase)
        lit.push_back("Missing phase");
    if (status.signalLoss)
        lit.push_back("Signal loss");
    // Index 0, 1, 2 of each per-phase flag array is read as R, S, T.
    const char* const phases[] = {"R", "S", "T"};
    for (size_t p = 0; p < 3; ++p) {
        if (status.phaseLoss[p])
            lit.push_back(std::string(phases[p]) + " phase loss");
    }
    std::vector<std::string> active, reactive;
    for (size_t p = 0; p < 3; ++p) {
        active.push_back(std::string("P") + phases[p] +
                         (status.activeReverse[p] ? " reverse" : " forward"));
        reactive.push_back(std::string("Q") + phases[p] +
                           (status.reactiveReverse[p] ? " reverse" : " forward"));
    }
    // With only signalLoss and S phase loss set, the first line is "Fault lamps lit: Signal loss,
    // S phase loss".
    return {lit.empty() ? "Fault lamps: none lit" : "Fault lamps lit: " + joined(lit),
            "Active power: " + joined(active), "Reactive power: " + joined(reactive)};
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int y, int m, int d) {
    // The year is counted from March, so February and its leap day fall at the end of it.
    y -= m <= 2;
    // Splits the year into 400-year blocks of 146097 days; the rounding down keeps negative years
    // in the right block.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year: for January, m + 9 = 10 gives (1530 + 2) / 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count of 1970-01-01 in this scheme: for that date y = 1969, era 4, yoe
    // 369, doy 306, doe 135080, and 4 × 146097 + 135080 − 719468 = 0.
    return era * 146097 + doe - 719468;
}

std::optional<ClockComparison> compareClocks(const ReadingSnapshot& snapshot) {
    const DeviceClock& c = snapshot.deviceClock;
    // No comparison when the analyzer's date is not marked valid.
    if (!c.valid)
        return std::nullopt;
    // The analyzer keeps local time, like the computer's clock on screen.
    const int64_t deviceLocalSeconds =
        daysFromCivil(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60 + c.second;
    // The computer's UTC time plus its UTC offset, so both sides are local seconds counted from
    // the same origin.
    const double computerLocalSeconds =
        double(snapshot.taken.msSinceEpoch) / 1000.0 + snapshot.taken.utcOffsetSeconds;
    ClockComparison clock;
    clock.deviceText = DeviceClockText(c);
    clock.computer = snapshot.taken;
    // Positive when the analyzer is ahead: its 12:00:05 against the computer's 12:00:00 gives +5;
    // rounded to whole seconds.
    clock.driftSeconds = std::round(double(deviceLocalSeconds) - computerLocalSeconds);
    return clock;
}

std::vector<std::string> findingTexts(const wiring::WiringPicture& picture) {
    std::vector<std::string> texts;
    for (const wiring::Finding& finding : picture.findings)
        texts.push_back(finding.check.empty() ? finding.what
                                              : finding.what + " - " + finding.check);
    return texts;
}

std::string readBackSource(const ReportInputs& inputs) {
    // With no read-back the text names the reason gathered when the read failed.
    if (!inputs.readBack)
        return "Not read from the analyzer: " + inputs.readBackFailure + ".";
    return inputs.readBackFromUpload ? "From the last upload." : "Read for this report.";
}

}  // namespace

std::string TrimmedFirmware(const std::string& text) {
    // The two-character string holds a space and a NUL, so both are trimmed from the end; a plain
    // " \0" literal would stop at the NUL. "AB12 \0\0" gives "AB12", and a string of only spaces
    // and NULs gives "".
    const size_t end = text.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

ServiceReport BuildReport(const ReportInputs& inputs, char separator) {
    ServiceReport report;
    report.header = inputs.header;
    report.created = inputs.created;
    report.kestroVersion = inputs.kestroVersion;
    report.port = inputs.port;
    report.slaveAddress = inputs.slaveAddress;
    report.lineBaud = inputs.lineBaud;

    // Null when the analyzer's block was neither uploaded nor read, which leaves its column empty.
    const ConfigurationBlock* analyzer = inputs.readBack ? &inputs.readBack->block : nullptr;
    // Only what the analyzer itself said: a file's version may be another's.
    report.firmware = analyzer ? TrimmedFirmware(analyzer->firmware) : std::string();
    report.configurationName = inputs.configuration.name;
    report.configurationFile = inputs.configuration.file;
    report.configuration = configurationFields(inputs.configuration.block, analyzer);
    report.readBackSource = readBackSource(inputs);
    // Matches only when there is a read-back and no field differs; without a read-back it stays
    // false.
    report.configurationMatches = analyzer != nullptr;
    for (const ConfigurationField& f : report.configuration)
        report.configurationMatches = report.configurationMatches && !f.differs;

    // Readings, lamps and clock are filled only from a snapshot; without one readingTaken stays
    // empty and the document prints its no-reading text.
    if (inputs.snapshot) {
        report.readingTaken = inputs.snapshot->taken;
        report.readings = readingLines(*inputs.snapshot);
        report.lamps = lampWords(inputs.snapshot->status);
        report.clock = compareClocks(*inputs.snapshot);
    }
    report.wiring = inputs.wiring;
    if (inputs.wiring)
        report.findings = findingTexts(*inputs.wiring);

    for (const ActionRecord& action : inputs.actions)
        report.actions.push_back(DescribeAction(action, separator));
    report.link = inputs.link;
    if (inputs.history)
        report.trend = LastHourTrend(*inputs.history, inputs.created);
    return report;
}

}  // namespace kestro::report
