/*
 * Draws a three-phase phasor diagram into a rectangle with a QPainter. It draws a grey reference
 * circle with axes and, for each phase, a solid voltage arrow and a shorter dashed current arrow
 * in that phase's colour. A legend gives each phase's angle, power factor and quadrant.
 * paintPhasorDiagram first runs drawLegend with measureOnly set, to learn the legend's height and
 * place it beside or below the plot. It then fits the circle to the room that is left and draws
 * the axes, the phasors and finally the legend itself. An old picture gets faded colours and a red
 * banner, and save/restore hands the caller's painter state back unchanged.
 */
#include "tools/wiring/PhasorPainter.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QStringList>
#include <cmath>

#include "platform/Regional.h"

namespace kestro::wiring {

namespace {

// Red, green and blue: apart on screen and on paper, also for most readers
// who do not tell red from green (the labels name every arrow anyway).
const QRgb kPhaseColours[kPhaseCount] = {0xc62828, 0x2e7d32, 0x1565c0};
// Currents are drawn shorter than the voltages, so that a current in phase
// with its voltage stays apart from it.
constexpr double kCurrentReach = 0.72;

// `phase` indexes kPhaseColours directly, so it must be 0 to kPhaseCount-1.
QColor phaseColour(int phase, bool old) {
    // Only the hue survives for an old picture: saturation drops to 30% and brightness is fixed at
    // 0.75, so all three old colours share one brightness.
    const QColor colour(kPhaseColours[phase]);
    // An old picture in washed-out colours: still readable, plainly not live.
    return old ? QColor::fromHsvF(colour.hsvHueF(), colour.hsvSaturationF() * 0.3f, 0.75f) : colour;
}

// A point at `angle` degrees counter-clockwise from the right, as the
// diagram counts angles (the screen's y grows downwards).
QPointF pointAt(const QPointF& centre, double radius, double angle) {
    const double a = angle * kRadiansPerDegree;
    // For example, angle 90 and radius 10 give a point 10 pixels straight above the centre,
    // because sin is negated for the screen's downward y.
    return centre + QPointF(radius * std::cos(a), -radius * std::sin(a));
}

// A straight shaft ends in a filled triangle with its point at `to`. The triangle reaches `head`
// back along the shaft and is 0.9·head wide, 0.45·head on each side.
void drawArrow(QPainter& painter, const QPointF& from, const QPointF& to, double head) {
    const QLineF shaft(from, to);
    if (shaft.length() < 1)
        return;
    painter.drawLine(shaft);
    // A unit vector from the tip back towards the tail, scaled to the head length. From (0,0) to
    // (10,0) with head 4 it is (-4,0), across is (0,-1.8), and the head's corners are (10,0),
    // (6,-1.8) and (6,1.8).
    const QPointF along = (from - to) / shaft.length() * head;
    const QPointF across(-along.y() * 0.45, along.x() * 0.45);
    QPainterPath tip;
    tip.moveTo(to);
    tip.lineTo(to + along + across);
    tip.lineTo(to + along - across);
    tip.closeSubpath();
    // The head is filled with the pen's colour, so it matches its shaft, faded colours included.
    painter.fillPath(tip, painter.pen().color());
}

// A label centred `gap` beyond `tip`, away from the centre.
void drawLabel(QPainter& painter, const QPointF& centre, const QPointF& tip, double gap,
               const QString& text) {
    const QFontMetricsF metrics(painter.font());
    QLineF out(centre, tip);
    // A zero-length line has no direction to extend, so the label of a phasor sitting on the
    // centre goes to the right.
    if (out.length() < 1)
        out = QLineF(centre, centre + QPointF(1, 0));
    out.setLength(out.length() + gap);
    // The box is sized to the text and centred on the extended end, so the label's middle, not its
    // corner, sits `gap` beyond the tip.
    QRectF box(QPointF(), QSizeF(metrics.horizontalAdvance(text) + 2, metrics.height()));
    box.moveCenter(out.p2());
    painter.drawText(box, Qt::AlignCenter, text);
}

// One decimal in FormatFixed's number style, followed by the degree sign.
QString degrees(double value) {
    return FormatFixed(value, 1) + QChar(0x00B0);
}

// One line per phase: its angle, power factor and quadrant.
QString phaseLine(int phase, const PhasePhasors& phasors) {
    const QString name = QString::fromLatin1(kPhaseNames[phase]) + QStringLiteral(": ");
    // powerFactor and quadrant are read only after phi is known, so they are expected to be set
    // whenever phi is.
    if (!phasors.phi)
        return name + QStringLiteral("no angle (no active or reactive power)");
    // Positive phi means the current lags, matching the legend's clockwise convention. At exactly
    // zero no note is added.
    const QString lag = *phasors.phi > 0   ? QStringLiteral(" (I lags V)")
                        : *phasors.phi < 0 ? QStringLiteral(" (I leads V)")
                                           : QString();
    return name + QChar(0x03C6) + QStringLiteral(" ") + degrees(*phasors.phi) + lag +
           QStringLiteral(", PF ") + FormatFixed(*phasors.powerFactor, 2) + QStringLiteral(", ") +
           QString::fromLatin1(quadrantName(*phasors.quadrant));
}

void drawAxes(QPainter& painter, const QPointF& centre, double radius) {
    // The pen widens with the radius but is never thinner than one pixel.
    painter.setPen(QPen(QColor(0xbdbdbd), std::max(1.0, radius * 0.004)));
    // With the brush cleared, the circle is not filled with whatever brush the painter held.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    painter.drawLine(centre - QPointF(radius, 0), centre + QPointF(radius, 0));
    painter.drawLine(centre - QPointF(0, radius), centre + QPointF(0, radius));
}

void drawPhasors(QPainter& painter, const QPointF& centre, double radius,
                 const PhasorDiagram& diagram, bool old) {
    const QFontMetricsF metrics(painter.font());
    // The head is the larger of 40% of the text height and 6% of the radius, so arrows stay
    // visible on a small plot and grow on a large one.
    const double head = std::max(metrics.height() * 0.4, radius * 0.06);
    // With radius 200 this is 2.4; voltages use 1.6 times that (3.84) and currents the plain
    // width.
    const double width = std::max(1.5, radius * 0.012);
    for (int ph = 0; ph < kPhaseCount; ++ph) {
        const PhasePhasors& phasors = diagram.phase[ph];
        const QColor colour = phaseColour(ph, old);
        painter.setPen(QPen(colour, width * 1.6, Qt::SolidLine, Qt::FlatCap));
        // voltage.length scales the radius: 1 reaches the circle and 0.5 goes halfway.
        const QPointF v = pointAt(centre, radius * phasors.voltage.length, phasors.voltage.angle);
        drawArrow(painter, centre, v, head);
        // The label is placed from the point on the circle, not from the arrow's tip, so all
        // voltage labels sit on one ring outside the circle whatever their magnitudes.
        drawLabel(painter, centre, pointAt(centre, radius, phasors.voltage.angle),
                  metrics.height() * 0.8, QStringLiteral("V") + kPhaseNames[ph]);

        painter.setPen(QPen(colour, width, Qt::DashLine, Qt::FlatCap));
        // The same length gives a current 72% of a voltage's reach.
        const double reach = radius * kCurrentReach * phasors.current.length;
        const QPointF i = pointAt(centre, reach, phasors.current.angle);
        drawArrow(painter, centre, i, head * 0.8);
        // A plain pen in the phase colour draws the label text without the dash pattern.
        painter.setPen(QPen(colour));
        drawLabel(painter, centre,
                  pointAt(centre, std::max(reach, radius * 0.2), phasors.current.angle),
                  metrics.height() * 0.8, QStringLiteral("I") + kPhaseNames[ph]);
    }
}

// The legend: what the arrows are, the convention, and each phase's angle,
// power factor and quadrant. Returns the height it takes in `width`.
double drawLegend(QPainter& painter, const QRectF& area, const PhasorDiagram& diagram, bool old,
                  bool measureOnly) {
    // Both passes walk the same steps and advance y the same way, so the measured height equals
    // the drawn height.
    const QFontMetricsF metrics(painter.font());
    const double line = metrics.lineSpacing();
    const QColor ink = old ? QColor(0x757575) : QColor(Qt::black);
    double y = area.top();
    // Each block wraps to the area's width less its indent. The 10000-pixel box leaves the height
    // effectively unbounded, and y grows by the wrapped height in both passes.
    auto text = [&](const QString& words, const QColor& colour, double indent = 0) {
        const QRectF box(area.left() + indent, y, area.width() - indent, 10000);
        const QRectF used = metrics.boundingRect(box, Qt::TextWordWrap, words);
        if (!measureOnly) {
            painter.setPen(colour);
            painter.drawText(box, Qt::TextWordWrap, words);
        }
        y += used.height();
    };

    // The sample strokes are three 'M's wide.
    const double sample = metrics.horizontalAdvance(QStringLiteral("MMM"));
    if (!measureOnly) {
        // The stroke sits halfway down the text line it stands beside.
        const double mid = y + line / 2;
        // Solid and thicker, like the voltage arrows.
        painter.setPen(QPen(ink, line * 0.16, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(area.left(), mid), QPointF(area.left() + sample, mid));
    }
    // The words start past the sample stroke plus one average character.
    text(QStringLiteral("voltage (V)"), ink, sample + metrics.averageCharWidth());
    if (!measureOnly) {
        const double mid = y + line / 2;
        // Dashed and thinner, like the current arrows.
        painter.setPen(QPen(ink, line * 0.1, Qt::DashLine, Qt::FlatCap));
        painter.drawLine(QPointF(area.left(), mid), QPointF(area.left() + sample, mid));
    }
    text(QStringLiteral("current (I)"), ink, sample + metrics.averageCharWidth());
    text(QStringLiteral("Angles count counter-clockwise from VR; a lagging current is turned "
                        "clockwise from its voltage by ") +
             QChar(0x03C6) + QStringLiteral(" = atan2(Q, P)."),
         ink);
    // A gap of 0.3 lines between the convention and the phase lines, counted in both passes.
    y += line * 0.3;
    for (int ph = 0; ph < kPhaseCount; ++ph)
        text(phaseLine(ph, diagram.phase[ph]), phaseColour(ph, old));
    // The height used from the area's top, covering the gap and every wrapped block.
    return y - area.top();
}

}  // namespace

void paintPhasorDiagram(QPainter& painter, const QRectF& area, const PhasorDiagram& diagram,
                        bool old) {
    // Every pen, brush, font and render-hint change below is undone by the matching restore.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QFontMetricsF metrics(painter.font());
    const double gap = metrics.height() * 0.6;

    // The legend goes beside the circle in a wide area, below it otherwise.
    QRectF plot = area, legend;
    // Wide means width ≥ 1.4 × height. For example, 700×400 is wide (700 ≥ 560) and gets a side
    // legend. That legend is min(315, 44 average characters) wide.
    if (area.width() >= area.height() * 1.4) {
        const double width = std::min(area.width() * 0.45, metrics.averageCharWidth() * 44);
        legend = QRectF(area.right() - width, area.top(), width, area.height());
        plot.setRight(legend.left() - gap);
        // Centres the legend vertically, using its measured height.
        legend.moveTop(area.top() +
                       (area.height() - drawLegend(painter, legend, diagram, old, true)) / 2);
    } else {
        // drawLegend uses only the legend's left, top and width, so its height is left as it is
        // after the move.
        legend = QRectF(area.left(), area.top(), area.width(), area.height());
        const double height = drawLegend(painter, legend, diagram, old, true);
        legend.moveTop(area.bottom() - height);
        plot.setBottom(legend.top() - gap);
    }
    if (old) {
        const QFont font = painter.font();
        QFont bold = font;
        bold.setBold(true);
        painter.setFont(bold);
        const QRectF banner(plot.left(), plot.top(), plot.width(), QFontMetricsF(bold).height());
        painter.setPen(QColor(0xb71c1c));
        painter.drawText(banner, Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Old: no reading has come for a while"));
        // The normal font comes back so the phasor labels and the legend are not bold.
        painter.setFont(font);
        plot.setTop(banner.bottom());
    }

    // Room around the circle for the voltage labels.
    const double margin = metrics.height() * 1.6;
    // Clamped at zero when the plot is smaller than twice the margin. For example, a 400×300 plot
    // with text 15 high gives margin 24 and radius 150 - 24 = 126.
    const double radius = std::max(0.0, std::min(plot.width(), plot.height()) / 2 - margin);
    const QPointF centre = plot.center();
    drawAxes(painter, centre, radius);
    drawPhasors(painter, centre, radius, diagram, old);
    // The legend is drawn last, on top of anything it overlaps.
    drawLegend(painter, legend, diagram, old, false);
    painter.restore();
}

}  // namespace kestro::wiring
