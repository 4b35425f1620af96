#include "tools/report/TrendChartObject.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

#include "tools/report/TrendChartPainter.h"

namespace kestro::report {

namespace {

constexpr int kObjectType = QTextFormat::UserObject + 1;
// The width of the text on A4 and Letter alike; three panels and the time
// labels in about half the page's height.
constexpr double kWidthMm = 138;
constexpr double kHeightPerWidth = 0.62;
constexpr double kLabelPoints = 7;
// The screen's units, where the document is laid out before it has a page.
constexpr double kScreenDpi = 96;

}  // namespace

TrendChartObject::TrendChartObject(const TrendChart& chart, QObject* parent)
    : QObject(parent), chart_(chart) {}

void TrendChartObject::registerWith(QTextDocument& document, const TrendChart& chart) {
    document.documentLayout()->registerHandler(kObjectType, new TrendChartObject(chart, &document));
}

QTextCharFormat TrendChartObject::format() {
    QTextCharFormat format;
    format.setObjectType(kObjectType);
    return format;
}

// The same size on paper wherever the document is laid out: the printer's
// pages are laid out in the printer's own units.
QSizeF TrendChartObject::intrinsicSize(QTextDocument* document, int, const QTextFormat&) {
    const QPaintDevice* device = document->documentLayout()->paintDevice();
    const double dpi = device ? device->logicalDpiX() : kScreenDpi;
    const double width = kWidthMm / 25.4 * dpi;
    return QSizeF(width, width * kHeightPerWidth);
}

void TrendChartObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document,
                                  int, const QTextFormat&) {
    painter->save();
    QFont font = document->defaultFont();
    font.setPointSizeF(kLabelPoints);
    painter->setFont(font);
    PaintTrendChart(*painter, rect, chart_);
    painter->restore();
}

}  // namespace kestro::report
