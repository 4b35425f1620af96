/*
 * Plots quantities from a TrendHistory with QCustomPlot: one graph per checked quantity, one value
 * axis per unit label shared by every graph of that unit, and a date-time axis that ends at the
 * newest sample. Each check box is bound to setShown, which either builds a graph from the whole
 * history or removes it and releases its axis once no graph uses it. The history's onSample
 * callback, set in the constructor and cleared in the destructor, feeds new samples into the shown
 * graphs. follow moves the time axis and refits the value axes. Mouse moves show a read-out and a
 * dashed cursor at the nearest sample.
 */
#include "tools/trend/TrendWindow.h"

#include <qcustomplot.h>
#include <QDateTime>
#include <QDir>
#include <cmath>
#include <limits>

#include "platform/Regional.h"
#include "platform/UserInteraction.h"
#include "ui_TrendWindow.h"

namespace kestro {

namespace {

// Seconds for the span box's three entries in order: 5 minutes, an hour and 24 hours. span clamps
// the box index to these three.
constexpr double kSpans[] = {5 * 60.0, 3600.0, 24 * 3600.0};

// Ten colours that stand apart on white; the second ten quantities take
// them again, darker. Thin solid lines: a day of twenty quantities must
// redraw in a few milliseconds.
QPen penOf(Quantity q) {
    static const QRgb colours[] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd,
                                   0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf};
    // The quantity's enum value picks colour i % 10; from index 10 on, the same colour is used at
    // darker(170).
    const int i = static_cast<int>(q);
    const QColor colour(colours[i % 10]);
    QPen pen(i < 10 ? colour : colour.darker(170), 0);
    // Width 0 with a cosmetic pen draws one pixel whatever the scaling, including in the PNG
    // export.
    pen.setCosmetic(true);
    return pen;
}

// Decimals as the main window shows each quantity.
int decimalsOf(Quantity q) {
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

}  // namespace

std::string AxisLabelOf(Quantity q) {
    const char* unit = InfoOf(q).unit;
    // A quantity with an empty unit string gets the label "PF".
    return *unit ? unit : "PF";
}

TrendWindow::TrendWindow(TrendHistory& history, QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), ui(std::make_unique<Ui::TrendWindow>()) {
    ui->setupUi(this);
    bindCheckBoxes();
    // Index 0 makes the 5-minute span the starting view.
    ui->spanBox->setCurrentIndex(0);

    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss"));
    ui->chart->xAxis->setTicker(ticker);
    // The built-in left axis stays hidden until takeAxis gives it to the first unit shown.
    ui->chart->yAxis->setVisible(false);
    ui->chart->legend->setVisible(true);
    ui->chart->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    ui->chart->setInteraction(QCP::iSelectPlottables, false);
    ui->chart->setNoAntialiasingOnDrag(true);
    // The line is created on the chart and stays hidden until the mouse is over a sample.
    cursor_ = new QCPItemStraightLine(ui->chart);
    cursor_->setPen(QPen(Qt::gray, 1, Qt::DashLine));
    cursor_->setVisible(false);

    connect(ui->spanBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        follow();
        ui->chart->replot();
    });
    connect(ui->pauseButton, &QPushButton::toggled, this, [this](bool on) {
        ui->pauseButton->setText(on ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
        if (!on) {
            follow();
            ui->chart->replot();
        }
    });
    connect(ui->exportButton, &QPushButton::clicked, this, [this] { exportPng(); });
    connect(ui->chart, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { showCursor(e); });

    // The window is the history's one listener; the destructor clears it so the history never
    // calls a destroyed window.
    history_.onSample = [this](const TrendHistory::Sample& s) { addSample(s); };
}

TrendWindow::~TrendWindow() {
    history_.onSample = nullptr;
}

bool TrendWindow::paused() const {
    return ui->pauseButton->isChecked();
}

void TrendWindow::bindCheckBoxes() {
    const std::pair<Quantity, QCheckBox*> boxes[] = {
        {Quantity::Ir, ui->checkIr},
        {Quantity::Is, ui->checkIs},
        {Quantity::It, ui->checkIt},
        {Quantity::Vr, ui->checkVr},
        {Quantity::Vs, ui->checkVs},
        {Quantity::Vt, ui->checkVt},
        {Quantity::Pr, ui->checkPr},
        {Quantity::Ps, ui->checkPs},
        {Quantity::Pt, ui->checkPt},
        {Quantity::Qr, ui->checkQr},
        {Quantity::Qs, ui->checkQs},
        {Quantity::Qt, ui->checkQt},
        {Quantity::P, ui->checkP},
        {Quantity::Q, ui->checkQ},
        {Quantity::S, ui->checkS},
        {Quantity::PF, ui->checkPF},
        {Quantity::F, ui->checkF},
        {Quantity::Temperature, ui->checkTemperature},
        {Quantity::ActiveEnergy, ui->checkActiveEnergy},
        {Quantity::ReactiveEnergy, ui->checkReactiveEnergy},
    };
    for (const auto& [quantity, box] : boxes) {
        // checkBoxes_ is indexed by the quantity's enum value, the same index as graphs_ and a
        // sample's values.
        checkBoxes_[index(quantity)] = box;
        // A plain copy, because a C++17 lambda cannot capture a structured binding.
        const Quantity q = quantity;
        connect(box, &QCheckBox::toggled, this, [this, q](bool on) {
            setShown(q, on);
            follow();
            ui->chart->replot();
        });
    }
}

QCPAxis* TrendWindow::axisOf(const std::string& unitLabel) const {
    const auto found = axes_.find(unitLabel);
    return found == axes_.end() ? nullptr : found->second;
}

// Quantities of one unit share an axis; the first axis is the chart's own
// left one, further ones are added beside it.
QCPAxis* TrendWindow::takeAxis(const std::string& unitLabel) {
    if (QCPAxis* axis = axisOf(unitLabel))
        return axis;
    QCPAxis* axis = nullptr;
    // The first unit takes the chart's own left axis. Later units alternate sides by the number
    // already held: with one axis the next goes right, with two it goes left.
    if (!ui->chart->yAxis->visible()) {
        axis = ui->chart->yAxis;
        axis->setVisible(true);
    } else {
        axis =
            ui->chart->axisRect()->addAxis(axes_.size() % 2 ? QCPAxis::atRight : QCPAxis::atLeft);
    }
    axis->setLabel(QString::fromStdString(unitLabel));
    axes_[unitLabel] = axis;
    return axis;
}

void TrendWindow::releaseAxis(const std::string& unitLabel) {
    QCPAxis* axis = axisOf(unitLabel);
    // The axis stays while any graph still plots on it, so setShown removes its graph before
    // calling here.
    if (!axis || !axis->graphs().isEmpty())
        return;
    axes_.erase(unitLabel);
    // The chart's own axis is only hidden, so a later unit can take it again.
    if (axis == ui->chart->yAxis)
        axis->setVisible(false);
    else
        ui->chart->axisRect()->removeAxis(axis);
}

void TrendWindow::setShown(Quantity q, bool shown) {
    // A reference into graphs_, so clearing or setting it updates the array.
    QCPGraph*& graph = graphs_[index(q)];
    const std::string unit = AxisLabelOf(q);
    if (!shown) {
        if (graph)
            ui->chart->removeGraph(graph);
        graph = nullptr;
        releaseAxis(unit);
        return;
    }
    // Already shown: a repeated toggle to true must not add a second graph.
    if (graph)
        return;
    graph = ui->chart->addGraph(ui->chart->xAxis, takeAxis(unit));
    // Taking the check box text as the name makes the legend read like the boxes.
    graph->setName(checkBoxes_[index(q)]->text());
    graph->setPen(penOf(q));
    graph->setAdaptiveSampling(true);
    graph->setAntialiased(false);
    QVector<QCPGraphData> points;
    points.reserve(int(history_.samples().size()));
    for (const TrendHistory::Sample& s : history_.samples())
        points.append(QCPGraphData(s.time, double(s.value(q))));
    // The true flag tells QCustomPlot the keys are already sorted, so the points must come in
    // ascending time.
    graph->data()->set(points, true);
}

void TrendWindow::addSample(const TrendHistory::Sample& sample) {
    // Each graph drops points older than the history keeps, so a graph never holds more than the
    // history does.
    const double oldest = sample.time - TrendHistory::kKeepSeconds;
    for (size_t i = 0; i < graphs_.size(); ++i) {
        if (QCPGraph* graph = graphs_[i]) {
            graph->addData(sample.time, double(sample.values[i]));
            graph->data()->removeBefore(oldest);
        }
    }
    // Data is added even while paused or hidden, so resuming or showing the window finds complete
    // graphs; only the redraw is skipped.
    if (paused() || !isVisible())
        return;
    // Redrawn once the time axis moves by a pixel: every reading over 5
    // minutes, about once a minute and a half over 24 hours.
    const double secondsPerPixel = span() / qMax(1, ui->chart->axisRect()->width());
    if (std::abs(sample.time - followedTo_) < secondsPerPixel)
        return;
    follow();
    // A queued replot lets several requests in one event loop pass draw once.
    ui->chart->replot(QCustomPlot::rpQueuedReplot);
}

void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
    ui->chart->replot();
}

double TrendWindow::span() const {
    // The clamp keeps an index of -1, as on an empty box, inside the span table.
    return kSpans[qBound(0, ui->spanBox->currentIndex(), 2)];
}

// The time axis ends at the latest sample; each value axis fits what its
// graphs show in that span.
void TrendWindow::follow() {
    const auto& samples = history_.samples();
    // With an empty history the axis ends at the current time.
    const double end = samples.empty() ? double(QDateTime::currentMSecsSinceEpoch()) / 1000.0
                                       : samples.back().time;
    const QCPRange keys(end - span(), end);
    ui->chart->xAxis->setRange(keys);
    // Recorded so addSample can tell how far the axis has to move before it redraws.
    followedTo_ = end;
    auto ticker = ui->chart->xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>();
    if (ticker)
        ticker->setDateTimeFormat(span() > 3600 ? QStringLiteral("HH:mm")
                                                : QStringLiteral("HH:mm:ss"));
    for (const auto& [unit, axis] : axes_) {
        QCPRange range;
        bool any = false;
        for (QCPGraph* graph : axis->graphs()) {
            bool found = false;
            // Only points inside the shown time range count, of either sign.
            const QCPRange r = graph->getValueRange(found, QCP::sdBoth, keys);
            if (found) {
                range = any ? QCPRange(qMin(range.lower, r.lower), qMax(range.upper, r.upper)) : r;
                any = true;
            }
        }
        // An axis with no points in the span keeps its previous range.
        if (!any)
            continue;
        // The margin is 5% of the range, but at least 1% of the larger of |upper| and 1. A flat
        // 230 V line has size 0, so its margin is 2.3 and the range is 227.7 to 232.3.
        const double margin = qMax(range.size() * 0.05, qMax(std::abs(range.upper), 1.0) * 0.01);
        axis->setRange(range.lower - margin, range.upper + margin);
    }
}

QString TrendWindow::readout(double time) const {
    const TrendHistory::Sample* s = history_.nearest(time);
    // Without a nearest sample the read-out is empty.
    if (!s)
        return QString();
    QString text = LongTimeText(QDateTime::fromMSecsSinceEpoch(qint64(s->time * 1000)));
    // A break sample has no values, so only its time is shown.
    if (s->isBreak)
        return text + QStringLiteral("  no reading");
    for (const QuantityInfo& info : Quantities()) {
        // Only quantities with a graph appear, in the order Quantities() lists them.
        if (!graphs_[index(info.quantity)])
            continue;
        text += QStringLiteral("  %1 %2").arg(
            QString::fromUtf8(info.name),
            FormatFixed(double(s->value(info.quantity)), decimalsOf(info.quantity)));
        if (*info.unit)
            text += ' ' + QString::fromUtf8(info.unit);
    }
    return text;
}

void TrendWindow::showCursor(QMouseEvent* event) {
    const double time = ui->chart->xAxis->pixelToCoord(event->position().x());
    const TrendHistory::Sample* s = history_.nearest(time);
    ui->readoutLabel->setText(readout(time));
    cursor_->setVisible(s != nullptr);
    if (s) {
        // Two points with the same time and y values 0 and 1 make the straight line vertical at
        // the sample's time.
        cursor_->point1->setCoords(s->time, 0);
        cursor_->point2->setCoords(s->time, 1);
    }
    ui->chart->replot(QCustomPlot::rpQueuedReplot);
}

void TrendWindow::exportPng() {
    FileDialogRequest request;
    request.title = QStringLiteral("Export chart");
    request.fileName =
        QDateTime::currentDateTime().toString(QStringLiteral("'trend-'yyyy-MM-dd-HHmmss'.png'"));
    request.filter = QStringLiteral("PNG images (*.png)");
    request.defaultSuffix = QStringLiteral("png");
    request.save = true;
    request.confirmOverwrite = true;
    const std::optional<QString> chosen = Interaction().chooseFile(request);
    if (!chosen)
        return;
    // savePng returns false when the file cannot be written.
    if (!ui->chart->savePng(*chosen)) {
        Interaction().beep(Beep::Exclamation);
        Interaction().message(
            MessageKind::Warning,
            QStringLiteral("Cannot write %1.").arg(QDir::toNativeSeparators(*chosen)), Buttons::Ok);
    }
}

}  // namespace kestro
