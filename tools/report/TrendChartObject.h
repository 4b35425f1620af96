#pragma once
// The trend chart as an object of the report's document: drawn with the
// painter of the PDF or the printer itself, so its lines stay sharp and
// its labels stay text.

#include <QObject>
#include <QTextObjectInterface>

#include "tools/report/ServiceReport.h"

class QTextDocument;

namespace kestro::report {

class TrendChartObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

  public:
    // Registers the chart's handler with `document`, which owns it.
    static void registerWith(QTextDocument& document, const TrendChart& chart);
    // The character that stands for the chart in the document.
    static QTextCharFormat format();

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;

  private:
    TrendChartObject(const TrendChart& chart, QObject* parent);
    TrendChart chart_;
};

}  // namespace kestro::report
