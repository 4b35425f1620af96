/*
 * Shows the traffic log's frames as rows of a table view and its link counters as labels, and
 * refreshes both in batches rather than on every frame. The window subscribes to the frame feed
 * when it is built and unsubscribes when it is destroyed. A frame notice only starts a single-shot
 * timer, and its timeout runs flush, which syncs the model with the log, keeps the view at the
 * bottom if it was there, and redraws the count and statistics. Copy and save both turn row
 * numbers into text through the model's lineText.
 */
#include "tools/traffic/TrafficWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <algorithm>

#include "platform/Regional.h"
#include "platform/UserInteraction.h"
#include "tools/traffic/FrameDecoder.h"
#include "ui_TrafficWindow.h"

namespace kestro {

namespace {

// Goes through FormatFixed with no decimals, so counters use the same regional formatting as the
// other numbers the program shows.
QString count(uint64_t n) {
    return FormatFixed(double(n), 0);
}

// "8.3 / 9.1 / 12.0" in milliseconds; a dash before the first answer.
QString spread(const TimeSpread& s) {
    // A count of zero means nothing has been timed yet, so minimum, mean and maximum would be
    // meaningless.
    if (s.count == 0)
        return QStringLiteral("-");
    // Times are held in microseconds and shown in milliseconds with one decimal: 8345 us becomes
    // 8.345 and shows as about 8.3.
    auto ms = [](int64_t us) { return FormatFixed(double(us) / 1000.0, 1); };
    return ms(s.minUs) + " / " + ms(s.meanUs()) + " / " + ms(s.maxUs);
}

// The total, then a line per code: "2 x code 2, illegal data address".
QString exceptions(const std::map<int, uint64_t>& byCode) {
    uint64_t total = 0;
    QString lines;
    // The std::map iterates by ascending code, so the lines come out sorted by code while the
    // total adds up every code.
    for (const auto& [code, n] : byCode) {
        total += n;
        const std::string name = ExceptionName(code);
        lines += QStringLiteral("\n%1 \u00D7 code %2").arg(count(n)).arg(code);
        // A code with no known name still gets its count and number, just without the trailing
        // name.
        if (!name.empty())
            lines += ", " + QString::fromStdString(name);
    }
    return count(total) + lines;
}

}  // namespace

// setupUi must run before setupView, which reaches into the generated widgets. The feed
// subscription comes after all connections, and the final flush shows what the log already held
// before the window existed.
TrafficWindow::TrafficWindow(FrameFeed& feed, TrafficLog& log, QWidget* parent)
    : QWidget(parent, Qt::Window),
      feed_(feed),
      log_(log),
      model_(log),
      ui(std::make_unique<Ui::TrafficWindow>()) {
    ui->setupUi(this);
    setupView();
    // Single-shot and never restarted while running, so the first frame of a burst schedules one
    // flush kBatchMs later and later frames in that burst add nothing.
    batch_.setSingleShot(true);
    batch_.setInterval(kBatchMs);
    connect(&batch_, &QTimer::timeout, this, [this] { flush(); });
    connect(ui->pauseButton, &QPushButton::toggled, this, [this](bool on) {
        ui->pauseButton->setText(on ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
        // Resuming flushes at once, so lines held back while paused appear without waiting for the
        // next frame.
        if (!on)
            flush();
    });
    connect(ui->clearButton, &QPushButton::clicked, this, [this] {
        // Only the list is cleared; the statistics stay as they are, so only the frame count label
        // is redrawn.
        model_.clear();
        showFrameCount();
    });
    connect(ui->copyButton, &QPushButton::clicked, this, [this] { copyLines(); });
    connect(ui->saveButton, &QPushButton::clicked, this, [this] { saveAsText(); });
    connect(ui->resetButton, &QPushButton::clicked, this, [this] {
        log_.resetStatistics();
        showStatistics();
    });
    // Parented to the frame view with a widget context, so the copy key copies lines only while
    // the view has focus.
    auto* copy = new QShortcut(QKeySequence::Copy, ui->frameView);
    copy->setContext(Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, [this] { copyLines(); });
    feed_.subscribe(*this);
    flush();
}

TrafficWindow::~TrafficWindow() {
    // Unsubscribing here stops the feed from calling onFrame on a window that no longer exists.
    feed_.unsubscribe(*this);
}

bool TrafficWindow::paused() const {
    return ui->pauseButton->isChecked();
}

// Rows of one height and no fitting to contents: with 10,000 lines the view
// must only ever look at the rows it shows.
void TrafficWindow::setupView() {
    ui->frameView->setModel(&model_);
    QHeaderView* rows = ui->frameView->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height of the font height plus 4 pixels lets the view work out row positions
    // without measuring any row.
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* columns = ui->frameView->horizontalHeader();
    columns->setStretchLastSection(true);
    columns->setHighlightSections(false);
    // Column widths are counted in digit widths so they scale with the font; the last column takes
    // the remaining width.
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    ui->frameView->setColumnWidth(TrafficModel::TimeColumn, 11 * digit);
    ui->frameView->setColumnWidth(TrafficModel::DirectionColumn, 10 * digit);
    ui->frameView->setColumnWidth(TrafficModel::OutcomeColumn, 14 * digit);
    ui->frameView->setColumnWidth(TrafficModel::BytesColumn, 40 * digit);
    ui->splitter->setStretchFactor(0, 1);
    ui->splitter->setStretchFactor(1, 0);
}

void TrafficWindow::onFrame(const FrameEvent&) {
    // A hidden window starts no timer. Nothing is lost, because the log keeps the frames and
    // showEvent flushes on showing.
    if (isVisible() && !batch_.isActive())
        batch_.start();
}

void TrafficWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    flush();
    if (!paused())
        ui->frameView->scrollToBottom();
}

// The list follows the newest line while it is scrolled to the bottom.
void TrafficWindow::flush() {
    const QScrollBar* bar = ui->frameView->verticalScrollBar();
    // Read before the sync, because new rows raise the maximum and the test would then fail even
    // when the user had been at the bottom.
    const bool atBottom = bar->value() == bar->maximum();
    model_.sync(!paused());
    if (atBottom && !paused())
        ui->frameView->scrollToBottom();
    showFrameCount();
    showStatistics();
}

void TrafficWindow::showFrameCount() {
    // A nonzero dropped count means the history has reached its capacity, so the label adds how
    // many lines it keeps.
    const uint64_t letGo = log_.history().dropped();
    QString text = QStringLiteral("%1 frames").arg(count(uint64_t(model_.rowCount())));
    if (letGo > 0)
        text += QStringLiteral(", the last %1 kept").arg(count(log_.history().capacity()));
    ui->frameCountLabel->setText(text);
}

void TrafficWindow::showStatistics() {
    const LinkCounts& c = log_.statistics().counts();
    ui->requestsValue->setText(count(c.requestsSent));
    ui->validValue->setText(count(c.validResponses));
    ui->timeoutsValue->setText(count(c.timeouts));
    ui->crcFailuresValue->setText(count(c.crcFailures));
    ui->invalidValue->setText(count(c.invalidResponses));
    ui->exceptionsValue->setText(exceptions(c.exceptions));
    ui->unexpectedValue->setText(count(c.unexpectedFrames));
    ui->overflowsValue->setText(count(c.rxOverflows));
    ui->echoesValue->setText(count(c.echoes));
    ui->firstByteValue->setText(spread(c.firstByte));
    ui->wholeFrameValue->setText(spread(c.wholeFrame));
}

QString TrafficWindow::linesText(const QList<int>& rows) const {
    QString text;
    for (int row : rows)
        text += model_.lineText(row) + '\n';
    return text;
}

void TrafficWindow::copyLines() {
    QList<int> rows;
    // selectedRows returns rows in the order they were selected; sorting puts the copied lines in
    // the order the view shows them.
    for (const QModelIndex& index : ui->frameView->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty()) {
        for (int row = 0; row < model_.rowCount(); ++row)
            rows << row;
    }
    QApplication::clipboard()->setText(linesText(rows));
}

void TrafficWindow::saveAsText() {
    FileDialogRequest request;
    request.title = QStringLiteral("Save traffic as text");
    // The quoted parts of the format are literal, so the proposed name is traffic- followed by the
    // local date and time and .txt.
    request.fileName =
        QDateTime::currentDateTime().toString(QStringLiteral("'traffic-'yyyy-MM-dd-HHmmss'.txt'"));
    request.filter = QStringLiteral("Text files (*.txt)");
    request.defaultSuffix = QStringLiteral("txt");
    request.save = true;
    request.confirmOverwrite = true;
    const std::optional<QString> chosen = Interaction().chooseFile(request);
    if (!chosen)
        return;
    QList<int> rows;
    for (int row = 0; row < model_.rowCount(); ++row)
        rows << row;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any existing file as it was.
    QSaveFile file(*chosen);
    // The && chain stops at the first failing step; write returns -1 on error, which fails the >=
    // 0 test.
    const bool saved =
        file.open(QIODevice::WriteOnly | QIODevice::Text) &&
        file.write((TrafficModel::headerLine() + '\n' + linesText(rows)).toUtf8()) >= 0 &&
        file.commit();
    if (!saved) {
        Interaction().beep(Beep::Exclamation);
        Interaction().message(
            MessageKind::Warning,
            QStringLiteral("Cannot write %1.").arg(QDir::toNativeSeparators(*chosen)), Buttons::Ok);
    }
}

}  // namespace kestro
