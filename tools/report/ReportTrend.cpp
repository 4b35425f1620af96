// The report's trend chart: the last hour of the readings kept since start.
#include <algorithm>

#include "tools/report/ServiceReport.h"

namespace kestro::report {

namespace {

constexpr int64_t kHourMs = 3600 * 1000;

// What a visit looks at first: the load and the supply of each phase (an
// unbalanced load, a sagging or lost phase) and the site's power over the
// hour. Three panels stay readable on half a page; the other quantities
// are in the trend window.
struct PanelChoice {
    const char* title;
    std::vector<Quantity> quantities;  // all of one unit
};
std::vector<PanelChoice> panelChoices() {
    return {{"Phase currents", {Quantity::Ir, Quantity::Is, Quantity::It}},
            {"Phase voltages", {Quantity::Vr, Quantity::Vs, Quantity::Vt}},
            {"Total active power", {Quantity::P}}};
}

TrendPanel panelOf(const PanelChoice& choice, const std::vector<const TrendHistory::Sample*>& in) {
    TrendPanel panel{choice.title, InfoOf(choice.quantities.front()).unit, {}};
    for (const Quantity q : choice.quantities) {
        TrendLine line{InfoOf(q).name, {}};
        line.values.reserve(in.size());
        for (const TrendHistory::Sample* sample : in)
            line.values.push_back(double(sample->value(q)));
        panel.lines.push_back(std::move(line));
    }
    return panel;
}

}  // namespace

std::optional<TrendChart> LastHourTrend(const TrendHistory& history, TimeStamp end) {
    TrendChart chart;
    chart.to = end;
    chart.from = TimeStamp{end.msSinceEpoch - kHourMs, end.utcOffsetSeconds};
    const double from = double(chart.from.msSinceEpoch) / 1000.0;
    const double to = double(chart.to.msSinceEpoch) / 1000.0;
    std::vector<const TrendHistory::Sample*> in;
    for (const TrendHistory::Sample& sample : history.samples()) {
        if (sample.time >= from && sample.time <= to)
            in.push_back(&sample);
    }
    const bool anyReading =
        std::any_of(in.begin(), in.end(), [](const auto* sample) { return !sample->isBreak; });
    if (!anyReading)
        return std::nullopt;
    for (const TrendHistory::Sample* sample : in)
        chart.times.push_back(sample->time);
    for (const PanelChoice& choice : panelChoices())
        chart.panels.push_back(panelOf(choice, in));
    return chart;
}

}  // namespace kestro::report
