/*
 * Draws the trend chart's panels one under another on a shared time axis. Each panel gets a value
 * scale from its finite values, grey grid lines at whole local ten minutes and at each value step,
 * a framed plot that clips its lines, and a title row with a legend; only the last panel carries
 * the time labels. Every size, from margins to pen widths, is a multiple of the text line height
 * measured on the painter's own device, so the chart keeps its proportions on screen and on paper.
 */
#include "tools/report/TrendChartPainter.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/Regional.h"

namespace kestro::report {

namespace {

// Ticks land on whole ten minutes of local time, not ten minutes after the chart's start.
constexpr double kTimeStepSeconds = 600;  // a time label every ten minutes
// Phases R, S and T in colours that stay apart on paper, in grey too.
const QColor kLineColours[] = {QColor(0x1f, 0x4e, 0xa0), QColor(0xd0, 0x60, 0x10),
                               QColor(0x20, 0x90, 0x30)};

// A value axis: its ends and the step between its labels.
struct ValueScale {
    double lower = 0;
    double upper = 1;
    double step = 1;
    int decimals = 0;
};

// About four steps of 1, 2 or 5 times a power of ten that take in every
// value; a flat line gets a span around it.
ValueScale scaleOf(const TrendPanel& panel) {
    // NaN marks a missed reading and is skipped, so only finite values set the range; if none
    // exist, the axis falls back to 0 to 1.
    double lower = INFINITY;
    double upper = -INFINITY;
    for (const TrendLine& line : panel.lines) {
        for (const double v : line.values) {
            if (std::isfinite(v)) {
                lower = std::min(lower, v);
                upper = std::max(upper, v);
            }
        }
    }
    if (!std::isfinite(lower)) {
        lower = 0;
        upper = 1;
    }
    // A flat line widens by 1% of its value, at least 0.5: all 230 gives 227.7 to 232.3, raw step
    // 1.15, step 2, axis 226 to 234.
    if (upper - lower < 1e-9) {
        const double half = std::max(0.5, std::abs(upper) * 0.01);
        lower -= half;
        upper += half;
    }
    const double raw = (upper - lower) / 4;
    // Rounds a quarter of the span up to 1, 2 or 5 times a power of ten: values 10 to 70 give raw
    // 15, magnitude 10, m 1.5, step 20, axis 0 to 80.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double m = raw / magnitude;
    const double step = (m <= 1 ? 1 : m <= 2 ? 2 : m <= 5 ? 5 : 10) * magnitude;
    ValueScale scale;
    scale.step = step;
    scale.lower = std::floor(lower / step) * step;
    scale.upper = std::ceil(upper / step) * step;
    // Decimals follow the step: step 0.5 gives one, steps of 1 or more give none; the 1e-9 keeps a
    // power-of-ten step whose logarithm lands a hair under an integer from getting an extra
    // decimal.
    scale.decimals = std::max(0, -int(std::floor(std::log10(step) + 1e-9)));
    return scale;
}

double secondsOf(TimeStamp stamp) {
    return double(stamp.msSinceEpoch) / 1000.0;
}

// The locale's short time, in the report's offset from UTC.
QString timeLabel(double seconds, int32_t utcOffset) {
    // The report's fixed offset from UTC is used rather than the computer's time zone, so labels
    // match the report's other times.
    const QDateTime moment =
        QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000), Qt::OffsetFromUTC, utcOffset);
    return QLocale().toString(moment.time(), QLocale::ShortFormat);
}

// The whole ten minutes of local time within the chart.
std::vector<double> timeTicks(const TrendChart& chart) {
    const double offset = chart.to.utcOffsetSeconds;
    // Shifts into local time, rounds up to ten minutes, and shifts back: at UTC+1 with the chart
    // starting 14:03 UTC (15:03 local), the first tick is 14:10 UTC, labelled 15:10. Both ends
    // share the offset of `to`.
    const double first =
        std::ceil((secondsOf(chart.from) + offset) / kTimeStepSeconds) * kTimeStepSeconds - offset;
    std::vector<double> ticks;
    for (double t = first; t <= secondsOf(chart.to); t += kTimeStepSeconds)
        ticks.push_back(t);
    return ticks;
}

class ChartPainter {
  public:
    // The metrics are taken on the painter's device, so a printer's units give the same sizes on
    // paper as the screen's.
    ChartPainter(QPainter& painter, const QRectF& area, const TrendChart& chart)
        : p_(painter),
          chart_(chart),
          metrics_(painter.font(), painter.device()),
          line_(metrics_.height()) {
        const QFontMetricsF& metrics = metrics_;
        // The left margin fits a value label as wide as "-00000"; the right one fits half of a
        // centred "00:00" label under the last tick.
        left_ = area.left() + metrics.horizontalAdvance("-00000") + line_ * 0.5;
        right_ = area.right() - metrics.horizontalAdvance("00:00") / 2;
        top_ = area.top();
        const double panels = double(chart.panels.size());
        // The time labels take 1.5 lines below the panels; max(1.0, ...) keeps the division off
        // zero when there are no panels.
        panelHeight_ = (area.height() - line_ * 1.5) / std::max(1.0, panels);
    }

    void paint() {
        for (size_t i = 0; i < chart_.panels.size(); ++i) {
            // Each plot starts 1.4 lines into its panel to leave room for the title row drawn 1.3
            // lines above the plot.
            const QRectF plot(left_, top_ + panelHeight_ * double(i) + line_ * 1.4, right_ - left_,
                              panelHeight_ - line_ * 2.0);
            paintPanel(chart_.panels[i], plot);
            if (i + 1 == chart_.panels.size())
                paintTimeLabels(plot);
        }
    }

  private:
    double xOf(double seconds, const QRectF& plot) const {
        const double from = secondsOf(chart_.from);
        // Maps a time linearly from chart.from to chart.to onto the plot's width.
        return plot.left() + (seconds - from) / (secondsOf(chart_.to) - from) * plot.width();
    }

    void paintPanel(const TrendPanel& panel, const QRectF& plot) {
        const ValueScale scale = scaleOf(panel);
        auto yOf = [&](double v) {
            return plot.bottom() - (v - scale.lower) / (scale.upper - scale.lower) * plot.height();
        };
        paintTitleAndLegend(panel, plot);
        p_.setPen(QPen(QColor(0xd8, 0xd8, 0xd8), line_ / 16));
        for (const double t : timeTicks(chart_))
            p_.drawLine(QPointF(xOf(t, plot), plot.top()), QPointF(xOf(t, plot), plot.bottom()));
        // The division is rounded because it can land just off an integer, e.g. 3.9999 steps for
        // (80 - 0) / 20.
        const int steps = int(std::lround((scale.upper - scale.lower) / scale.step));
        for (int k = 0; k <= steps; ++k) {
            const double v = scale.lower + k * scale.step;
            p_.setPen(QPen(QColor(0xd8, 0xd8, 0xd8), line_ / 16));
            p_.drawLine(QPointF(plot.left(), yOf(v)), QPointF(plot.right(), yOf(v)));
            p_.setPen(Qt::black);
            // The label box ends 0.3 lines short of the plot and is right-aligned, so the numbers
            // sit flush against the axis.
            const QRectF label(plot.left() - line_ * 8, yOf(v) - line_ / 2, line_ * 7.7, line_);
            p_.drawText(label, Qt::AlignRight | Qt::AlignVCenter, FormatFixed(v, scale.decimals));
        }
        p_.setPen(QPen(Qt::gray, line_ / 12));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(plot);
        p_.save();
        // The clip keeps the strokes of lines that touch the scale's ends inside the frame.
        p_.setClipRect(plot);
        for (size_t i = 0; i < panel.lines.size(); ++i)
            paintLine(panel.lines[i], plot, yOf, kLineColours[i % 3]);
        p_.restore();
    }

    template <class Y>
    void paintLine(const TrendLine& line, const QRectF& plot, const Y& yOf, const QColor& colour) {
        QPainterPath path;
        bool drawing = false;
        for (size_t k = 0; k < line.values.size(); ++k) {
            const double v = line.values[k];
            if (!std::isfinite(v)) {
                drawing = false;  // a missed reading: the line breaks
                continue;
            }
            // Values are matched to chart.times by index, so each line needs exactly one value per
            // time.
            const QPointF point(xOf(chart_.times[k], plot), yOf(v));
            if (drawing)
                path.lineTo(point);
            else
                path.moveTo(point);
            drawing = true;
        }
        QPen pen(colour, line_ / 10);
        pen.setJoinStyle(Qt::RoundJoin);
        p_.setPen(pen);
        p_.drawPath(path);
    }

    // "Phase currents (A)" on the left, the lines' names on the right.
    void paintTitleAndLegend(const TrendPanel& panel, const QRectF& plot) {
        const QRectF row(plot.left(), plot.top() - line_ * 1.3, plot.width(), line_);
        p_.setPen(Qt::black);
        p_.drawText(row, Qt::AlignLeft | Qt::AlignVCenter,
                    QString::fromStdString(panel.title + " (" + panel.unit + ")"));
        double x = row.right();
        // Walks the lines from last to first while moving left from the right edge, so the legend
        // reads R, S, T from left to right, each name preceded by its colour swatch.
        for (size_t i = panel.lines.size(); i-- > 0;) {
            const QString name = QString::fromStdString(panel.lines[i].name);
            x -= metrics_.horizontalAdvance(name);
            p_.setPen(Qt::black);
            p_.drawText(QRectF(x, row.top(), row.right() - x, row.height()),
                        Qt::AlignLeft | Qt::AlignVCenter, name);
            x -= line_ * 1.7;
            p_.setPen(QPen(kLineColours[i % 3], line_ / 6));
            p_.drawLine(QPointF(x, row.center().y()), QPointF(x + line_ * 1.4, row.center().y()));
            x -= line_ * 0.8;
        }
    }

    void paintTimeLabels(const QRectF& plot) {
        p_.setPen(Qt::black);
        for (const double t : timeTicks(chart_)) {
            const QRectF label(xOf(t, plot) - line_ * 4, plot.bottom() + line_ * 0.2, line_ * 8,
                               line_);
            p_.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                        timeLabel(t, chart_.to.utcOffsetSeconds));
        }
    }

    QPainter& p_;
    const TrendChart& chart_;
    QFontMetricsF metrics_;
    double line_;  // the height of a line of text: the measure of everything
    double left_ = 0, right_ = 0, top_ = 0, panelHeight_ = 0;
};

}  // namespace

void PaintTrendChart(QPainter& painter, const QRectF& area, const TrendChart& chart) {
    painter.save();
    // The save and restore around the pass keep the antialiasing hint and the pass's pens from
    // leaking into the rest of the document.
    painter.setRenderHint(QPainter::Antialiasing);
    ChartPainter(painter, area, chart).paint();
    painter.restore();
}

}  // namespace kestro::report
