/*
 * Runs the wiring-check window. It subscribes to a ReadingsFeed, passes each new snapshot to a
 * WiringCheck with a clock time, and redraws the phasor view, phase table, findings and state line
 * from the picture the check returns. A one-second timer asks the check again so the picture turns
 * old when readings stop. A missed reading only records the reason to show. The kind of site is
 * read from the settings file at start and written back when the user picks another. The clock,
 * full scales and settings file come through Sources, whose clock defaults to steady_clock.
 */
#include "tools/wiring/WiringWindow.h"

#include <QDateTime>
#include <QHeaderView>
#include <chrono>

#include "platform/IniStore.h"
#include "platform/Regional.h"
#include "platform/UserInteraction.h"
#include "tools/wiring/SnapshotReadings.h"
#include "tools/wiring/Thresholds.h"
#include "ui_WiringWindow.h"

namespace kestro {

using namespace wiring;

namespace {

// kSiteNames and kSiteFlows are parallel: one index gives the site box entry, the ini name and the
// flow.
constexpr int kSiteCount = 3;
// The kinds of site as Kestro.ini names them, in the order of the site box.
const char* const kSiteNames[kSiteCount] = {"ConsumesOnly", "MayExport", "ExportsOnly"};
const SiteFlow kSiteFlows[kSiteCount] = {SiteFlow::ConsumesOnly, SiteFlow::MayExport,
                                         SiteFlow::ExportsOnly};

// Also the column order of phaseTable; kColumnCount sizes each row's cells.
enum Column { kV, kI, kP, kQ, kPF, kPhi, kQuadrant, kDirection, kColumnCount };

int64_t steadyMs() {
    using namespace std::chrono;
    // A steady clock does not jump when the wall clock is changed, so reading ages stay right.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Shows the time at the UTC offset it was recorded with.
QString timeText(const TimeStamp& at) {
    return LongTimeText(
        QDateTime::fromMSecsSinceEpoch(at.msSinceEpoch, Qt::OffsetFromUTC, at.utcOffsetSeconds));
}

QString directionText(bool activeReverse, bool reactiveReverse) {
    return QStringLiteral("P %1, Q %2")
        .arg(activeReverse ? QStringLiteral("reverse") : QStringLiteral("forward"),
             reactiveReverse ? QStringLiteral("reverse") : QStringLiteral("forward"));
}

// Escaping keeps a finding's text from being read as markup. The check line is added only when
// there is one.
QString findingHtml(const Finding& finding) {
    QString html =
        QStringLiteral("<p><b>%1</b>").arg(QString::fromStdString(finding.what).toHtmlEscaped());
    if (!finding.check.empty())
        html += QStringLiteral("<br>") + QString::fromStdString(finding.check).toHtmlEscaped();
    return html + QStringLiteral("</p>");
}

}  // namespace

WiringWindow::WiringWindow(ReadingsFeed& feed, Sources sources, QWidget* parent)
    : QWidget(parent, Qt::Window),
      feed_(feed),
      sources_(std::move(sources)),
      ui(std::make_unique<Ui::WiringWindow>()) {
    ui->setupUi(this);
    // Without a clock of its own, the window uses the computer's steady clock.
    if (!sources_.clockMs)
        sources_.clockMs = steadyMs;
    ui->phaseTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->phaseTable->horizontalHeader()->setStretchLastSection(true);
    ui->splitter->setSizes({440, 580});
    readSite();
    connect(ui->siteBox, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { chooseSite(index); });
    ageTimer_.setInterval(1000);
    connect(&ageTimer_, &QTimer::timeout, this, [this] { checkAge(); });
    ageTimer_.start();

    // The feed's latest snapshot goes to readingTaken, which ignores it unless it is marked as a
    // new reading.
    if (const ReadingSnapshot* latest = feed_.latest())
        readingTaken(*latest);
    // Runs even when readingTaken did not, so the waiting text and empty table appear.
    refresh();
    // Subscribing last means callbacks find the ui and the check fully set up.
    feed_.subscribe(*this);
}

WiringWindow::~WiringWindow() {
    // The feed holds a reference to this window, so it must let go before the window is destroyed.
    feed_.unsubscribe(*this);
}

void WiringWindow::readingTaken(const ReadingSnapshot& snapshot) {
    // A refresh after another request shows an earlier reading again: it
    // must not count as one more reading of the same condition.
    if (!snapshot.newReading)
        return;
    const std::optional<FullScale> fullScale =
        sources_.fullScale ? sources_.fullScale() : std::nullopt;
    check_.update(wiringReadingsOf(snapshot, fullScale), sources_.clockMs());
    directions_ = snapshot.status;
    taken_ = snapshot.taken;
    // A reading has come, so the reason for an earlier miss no longer applies.
    missedReason_.clear();
    refresh();
}

void WiringWindow::readingMissed(const MissedReading& missed) {
    missedReason_ = QString::fromStdString(missed.reason);
    // The picture turns old only through the check's clock, so a miss just records the reason and
    // lets checkAge decide.
    checkAge();
}

void WiringWindow::checkAge() {
    const std::optional<WiringPicture> now = check_.picture(sources_.clockMs());
    // A full refresh happens only when the old flag flips. While the picture stays old, only the
    // state line is rewritten.
    if (now && picture_ && now->old != picture_->old)
        refresh();
    else if (now && now->old)
        fillState();  // the reason may have changed
}

void WiringWindow::readSite() {
    const SiteFlow flow = ReadSiteFlow(sources_.settingsFile ? sources_.settingsFile() : QString());
    for (int i = 0; i < kSiteCount; ++i) {
        // When no entry matches, the box keeps its current index.
        if (kSiteFlows[i] == flow)
            ui->siteBox->setCurrentIndex(i);
    }
    check_.setSiteFlow(flow);
}

void WiringWindow::chooseSite(int index) {
    // Out-of-range indexes and choosing the current kind again do nothing, so there is no needless
    // refresh or write.
    if (index < 0 || index >= kSiteCount || kSiteFlows[index] == check_.siteFlow())
        return;
    check_.setSiteFlow(kSiteFlows[index]);
    // The new judgement is shown before saving, so it holds even if the save fails.
    refresh();
    const QString file = sources_.settingsFile ? sources_.settingsFile() : QString();
    if (file.isEmpty())
        return;  // the main window has said that settings are not kept
    IniStore store(file);
    if (store.Open()) {
        store.WriteString(kWiringSection, kSiteKey, kSiteNames[index]);
        if (store.Close())
            return;
    }
    // Reached when either Open or Close fails. The choice stays in check_ for this session.
    Interaction().beep(Beep::Exclamation);
    Interaction().message(MessageKind::Warning,
                          QStringLiteral("The kind of site cannot be saved (%1: %2). It holds "
                                         "until Kestro is closed.")
                              .arg(file, store.ErrorString()),
                          Buttons::Ok);
}

void WiringWindow::refresh() {
    picture_ = check_.picture(sources_.clockMs());
    // The view gets a diagram only when a picture exists, plus whether that picture is old.
    ui->phasorView->setDiagram(picture_ ? std::optional(picture_->diagram) : std::nullopt,
                               picture_ && picture_->old);
    fillTable();
    fillFindings();
    fillState();
}

void WiringWindow::fillTable() {
    for (int ph = 0; ph < kPhaseCount; ++ph) {
        // Cells start empty, so with no picture every row is blanked.
        QString cells[kColumnCount];
        if (picture_) {
            const PhaseValues& v = picture_->readings.phase[ph];
            const PhasePhasors& d = picture_->diagram.phase[ph];
            const QString none = QStringLiteral("-");
            cells[kV] = FormatFixed(v.v, 0);
            cells[kI] = FormatFixed(v.i, 1);
            cells[kP] = FormatFixed(v.p, 0);
            cells[kQ] = FormatFixed(v.q, 0);
            // A dash stands in for a power factor, angle or quadrant the check could not work out.
            cells[kPF] = d.powerFactor ? FormatFixed(*d.powerFactor, 2) : none;
            cells[kPhi] = d.phi ? FormatFixed(*d.phi, 1) : none;
            cells[kQuadrant] = d.quadrant ? QString::fromLatin1(quadrantName(*d.quadrant)) : none;
            cells[kDirection] = directionText(directions_.activeReverse[size_t(ph)],
                                              directions_.reactiveReverse[size_t(ph)]);
        }
        for (int column = 0; column < kColumnCount; ++column) {
            // setItem takes each new item and discards the one it replaces.
            auto* item = new QTableWidgetItem(cells[column]);
            // Numeric columns (those before kQuadrant) align right; the quadrant and direction
            // align left.
            item->setTextAlignment(column < kQuadrant ? Qt::AlignRight | Qt::AlignVCenter
                                                      : Qt::AlignLeft | Qt::AlignVCenter);
            ui->phaseTable->setItem(ph, column, item);
        }
    }
}

void WiringWindow::fillFindings() {
    if (!picture_) {
        ui->findingsView->clear();
        return;
    }
    // A picture without findings means the check has not yet seen kConfirmReadings matching
    // readings in a row.
    if (picture_->findings.empty()) {
        ui->findingsView->setHtml(QStringLiteral("<p>Judging the readings: a finding needs %1 "
                                                 "readings in a row.</p>")
                                      .arg(kConfirmReadings));
        return;
    }
    QString html;
    for (const Finding& finding : picture_->findings)
        html += findingHtml(finding);
    ui->findingsView->setHtml(html);
}

void WiringWindow::fillState() {
    QString text;
    bool warn = false;
    if (!picture_) {
        text = QStringLiteral("Waiting for a reading from the analyzer.");
    } else if (!picture_->old) {
        text = QStringLiteral("Live: the reading of %1.").arg(timeText(taken_));
    } else {
        warn = true;
        text = QStringLiteral(
                   "Readings have stopped%1: the picture is the last reading, of %2, "
                   "and is old.")
                   .arg(missedReason_.isEmpty() ? QString() : " (" + missedReason_ + ")",
                        timeText(taken_));
    }
    ui->stateLabel->setText(text);
    ui->stateLabel->setStyleSheet(warn ? QStringLiteral("color: #b71c1c; font-weight: bold")
                                       : QString());
}

SiteFlow ReadSiteFlow(const QString& settingsFile) {
    // With no file, the default is ConsumesOnly and nothing is opened.
    if (settingsFile.isEmpty())
        return SiteFlow::ConsumesOnly;
    IniStore store(settingsFile);
    store.Open();
    // A missing key reads as the first name. Names match without regard to case, and an unknown
    // name also falls back to ConsumesOnly.
    const QString name = store.ReadString(kWiringSection, kSiteKey, kSiteNames[0]);
    for (int i = 0; i < kSiteCount; ++i) {
        if (name.compare(QLatin1String(kSiteNames[i]), Qt::CaseInsensitive) == 0)
            return kSiteFlows[i];
    }
    return SiteFlow::ConsumesOnly;
}

}  // namespace kestro
