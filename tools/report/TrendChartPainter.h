#pragma once
// The report's trend chart drawn with a painter: a panel per unit on a
// shared time axis, lines broken where a reading was missed, value and
// time labels in the locale's numbers and times.

#include <QRectF>

#include "tools/report/ServiceReport.h"

class QPainter;

namespace kestro::report {

// Draws `chart` into `area`; the painter's font sets the size of the text.
void PaintTrendChart(QPainter& painter, const QRectF& area, const TrendChart& chart);

}  // namespace kestro::report
