// The wiring check fed from the simulated analyzer's registers, reading by
// reading as a master sees them, for each wiring fault the simulator puts
// on the line: each gives its finding, and the line wired right gives none.
#include <gtest/gtest.h>

#include <functional>

#include "sim/model/DeviceModel.h"
#include "tests/sim/SimTestSupport.h"
#include "tools/wiring/WiringCheck.h"

using namespace kestro::wiring;
using kestro::sim::DeviceModel;
using kestro::sim::LineFaults;
using namespace kestro::regmap;

namespace {

// Builds a simulated analyzer with the faults of each case put on its line, rebuilds the readings
// a master would take from its register tables, and feeds one every 2 s to the wiring check. From
// the third reading on, the check's findings must equal the case's expected list exactly and in
// order, for all 60 readings. The cases are parameters: each sets line faults on the model before
// the first reading, plus the kind of site given to the check. A separate test needs only three
// readings and checks that a CT swap's finding names the two phases in its text.
bool bit(uint16_t word, int b) {
    return (word >> b) & 1;
}

// The readings and the configured full scales as read over the line: the
// input registers in swapped word order, the holding registers in normal.
WiringReadings readingsOf(const DeviceModel& model) {
    // Register addresses are indices into these tables, so each address is cast to size_t when it
    // is used.
    const auto in = model.inputRegisters();
    const auto hold = model.holdingRegisters();
    auto value = [&in](int address) {
        return kestro::sim::test::swappedFloat(&in[size_t(address)]);
    };
    WiringReadings r;
    FullScale scale;
    // The phase index picks the matching address out of each per-phase address table, so the same
    // loop serves R, S and T.
    for (int ph = 0; ph < kestro::wiring::kPhaseCount; ++ph) {
        r.phase[ph] = {value(kInVoltage[ph]), value(kInCurrent[ph]), value(kInActive[ph]),
                       value(kInReactive[ph])};
        // One status word carries both the per-phase loss bits and the three line-wide flags set
        // below, each tested by its own bit index.
        r.status.phaseLoss[ph] = bit(in[kInStatusWord], kStatusLoss[ph]);
        // Full scales start at kHoldEngIr, two registers per float: currents at offsets 0, 2 and
        // 4, voltages at 6, 8 and 10. For ph = 2 that is kHoldEngIr + 4 for the current and
        // kHoldEngIr + 10 for the voltage.
        scale.current[ph] = kestro::sim::getFloat(&hold[size_t(kHoldEngIr + 2 * ph)]);
        scale.voltage[ph] = kestro::sim::getFloat(&hold[size_t(kHoldEngIr + 6 + 2 * ph)]);
    }
    r.frequency = value(kInF);
    r.status.sequenceFault = bit(in[kInStatusWord], kStatusPhaseSeqErr);
    r.status.missingPhase = bit(in[kInStatusWord], kStatusMissingPhase);
    r.status.signalLoss = bit(in[kInStatusWord], kStatusSignalLoss);
    r.fullScale = scale;
    return r;
}

// A finding reduced to its kind and phases, so that whole lists can be compared with ASSERT_EQ.
// The stream operator below lets a failing assertion print them.
struct Expected {
    FindingKind kind;
    PhaseSet phases;
    bool operator==(const Expected& o) const { return kind == o.kind && phases == o.phases; }
};

std::ostream& operator<<(std::ostream& os, const Expected& e) {
    return os << "{kind " << int(e.kind) << ", phases " << e.phases << "}";
}

// One parameter: apply changes the model's faults before any reading, flow sets the kind of site
// on the check, and expected is the full ordered list of findings.
struct SimCase {
    const char* name;
    std::function<void(LineFaults&)> apply;
    SiteFlow flow;
    std::vector<Expected> expected;
};

// GoogleTest uses this overload to print the parameter, so a failing case is shown by its name.
void PrintTo(const SimCase& c, std::ostream* os) {
    *os << c.name;
}

class WiringFromSimulator : public ::testing::TestWithParam<SimCase> {};

// Two minutes of readings every two seconds, the line drifting underneath:
// the steady findings stay the expected ones from the third reading on.
TEST_P(WiringFromSimulator, GivesTheFinding) {
    DeviceModel model;
    GetParam().apply(model.faults);
    WiringCheck check;
    check.setSiteFlow(GetParam().flow);
    // The model advances 2000 ms after each update, so reading n is stamped n * 2000 ms and the 60
    // readings span 120 s.
    for (int n = 0; n < 60; ++n, model.advance(2000)) {
        check.update(readingsOf(model), n * 2000);
        // Readings 0 and 1 are not judged, so the picture is asserted for readings 2 to 59.
        if (n < 2)
            continue;
        // The picture is asked for at the time of the reading just given.
        const auto picture = check.picture(n * 2000);
        std::vector<Expected> got;
        for (const Finding& f : picture->findings)
            got.push_back({f.kind, f.phases});
        // The assertion stops the case at the first reading that differs and names that reading.
        ASSERT_EQ(got, GetParam().expected) << "reading " << n;
    }
}

using K = FindingKind;
// Indices of the phases into the fault and reading arrays.
constexpr int R = 0, S = 1, T = 2;
const auto consumes = SiteFlow::ConsumesOnly;

// The expected phase sets read as masks with bit n for phase n: S alone is 2, T alone is 4, R
// alone is 1, S with T is 6, R with T is 5, and 0 names no phase. At a site that only exports, an
// exporting S is expected to leave R and T as the reversed ones, each as its own finding.
INSTANTIATE_TEST_SUITE_P(
    Faults, WiringFromSimulator,
    ::testing::Values(SimCase{"WiredRight", [](LineFaults&) {}, consumes, {{K::NoFault, 0}}},
                      SimCase{"ReversedCtOnS",
                              [](LineFaults& f) { f.phase[S].reverseCt = true; },
                              consumes,
                              {{K::CtReversed, 2}}},
                      SimCase{"SwappedCtsOfSAndT",
                              [](LineFaults& f) {
                                  // The two entries name the phases whose CTs trade places.
                                  f.swappedCts[0] = S;
                                  f.swappedCts[1] = T;
                              },
                              consumes,
                              {{K::CtOnOtherPhase, 6}}},
                      SimCase{"SwappedCtsOfRAndT",
                              [](LineFaults& f) {
                                  f.swappedCts[0] = R;
                                  f.swappedCts[1] = T;
                              },
                              consumes,
                              {{K::CtOnOtherPhase, 5}}},
                      SimCase{"SwappedCtsInTheOtherRotation",
                              [](LineFaults& f) {
                                  // With the rotation reversed as well, the sequence fault is
                                  // expected first, ahead of the swap finding.
                                  f.sequenceFault = true;
                                  f.swappedCts[0] = S;
                                  f.swappedCts[1] = T;
                              },
                              consumes,
                              {{K::SequenceFault, 0}, {K::CtOnOtherPhase, 6}}},
                      SimCase{"MissingVoltageOnT",
                              [](LineFaults& f) { f.phase[T].voltageMissing = true; },
                              consumes,
                              {{K::CurrentWithoutVoltage, 4}}},
                      SimCase{"PhaseRDropped",
                              [](LineFaults& f) { f.phase[R].dropped = true; },
                              consumes,
                              {{K::NoVoltage, 1}}},
                      SimCase{"ReversedSequence",
                              [](LineFaults& f) { f.sequenceFault = true; },
                              consumes,
                              {{K::SequenceFault, 0}}},
                      SimCase{"ExportingSAtASiteThatMayExport",
                              [](LineFaults& f) { f.phase[S].exporting = true; },
                              SiteFlow::MayExport,
                              {{K::CtReversed, 2}}},
                      SimCase{"ExportingEverywhereAtASiteThatMayExport",
                              [](LineFaults& f) {
                                  // When every phase exports at a site that may export, the flow
                                  // agrees on all three phases and no fault is expected.
                                  for (auto& ph : f.phase)
                                      ph.exporting = true;
                              },
                              SiteFlow::MayExport,
                              {{K::NoFault, 0}}},
                      SimCase{"ExportingSAtAGeneratingSite",
                              [](LineFaults& f) { f.phase[S].exporting = true; },
                              SiteFlow::ExportsOnly,
                              {{K::CtReversed, 1}, {K::CtReversed, 4}}}),
    [](const auto& test) { return std::string(test.param.name); });

// The finding's words for the swap the simulator made.
TEST(WiringFromSimulator, NamesTheSwappedCts) {
    // This swap of R and T is expected to give a single finding, with mask 5 in the cases above.
    DeviceModel model;
    model.faults.swappedCts[0] = R;
    model.faults.swappedCts[1] = T;
    WiringCheck check;
    // Three readings stamped 0, 2000 and 4000 ms, with the check left at its default kind of site.
    for (int n = 0; n < 3; ++n, model.advance(2000))
        check.update(readingsOf(model), n * 2000);
    // 4000 ms is the time of the third reading, the first one the check is expected to judge.
    const auto findings = check.picture(4000)->findings;
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].what.find("The CTs of phases R and T are probably swapped"),
              std::string::npos)
        << findings[0].what;
}

}  // namespace
