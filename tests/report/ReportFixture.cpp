/*
 * Helpers for service-report tests that drive the real main window: they start the program with a
 * sample configuration, run the simulated clock until the first reading arrives, press named
 * buttons and fill dialogs with scripted answers, and read the PDFs produced back through the
 * pdftotext and pdfinfo tools. The constructor fixes the clock at 10:00 and hands it to the
 * command host as its current date and time. startPollingAt stamps readings with a wall time that
 * moves with the simulated clock. Helpers that send a device command wait until the journal's last
 * action has settled.
 */
#include "tests/report/ReportFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

#include "device/DeviceCommands.h"
#include "device/ReadingsSource.h"
#include "tests/support/Named.h"
#include "tools/report/ReportControl.h"

namespace kestro::test {

// The model talks to the sample's slave address, so the configured device answers.
ReportTest::ReportTest() {
    model.setAddress(sample().SlaveID);
    setClock(QTime(10, 0));
    CommandHost.CurrentDateTime = [this] { return now_; };
}

// Up to 10 s of simulated time for the first reading, then 8 s more.
void ReportTest::startPolling() {
    startProgramWith("plant.cfg", sample());
    ASSERT_TRUE(
        platform.clock.runUntil([&] { return window->readings().latest() != nullptr; }, 10000));
    // A few readings more (one every 1.9 s), for steady wiring findings.
    platform.clock.advanceMs(8000);
}

void ReportTest::startPollingAt(const QTime& start) {
    startProgramWith("plant.cfg", sample());
    // Each stamp is startAt plus the simulated milliseconds since startMs: starting at 10:00, a
    // reading 1900 ms later is stamped 10:00:01.900, with the offset in force at that moment.
    const QDateTime startAt(QDate(2026, 12, 11), start);
    const int64_t startMs = platform.clock.nowMs();
    ConnectReadingsFeed(
        window->readings(),
        [this] { return Named<QCheckBox>(*window, "cbSwapFloat")->isChecked(); },
        [this, startAt, startMs] {
            const QDateTime now = startAt.addMSecs(platform.clock.nowMs() - startMs);
            return TimeStamp{now.toMSecsSinceEpoch(), int32_t(now.offsetFromUtc())};
        });
    ASSERT_TRUE(
        platform.clock.runUntil([&] { return window->readings().latest() != nullptr; }, 10000));
}

QString ReportTest::reportPdf(const QString& name) {
    report::ReportControl& control = window->reportControl();
    const QString file = inProgram(name);
    QString error;
    // On failure, writePdf's error text is added to the test output.
    EXPECT_TRUE(control.writePdf(control.gather({"Acme Service", "J. Smith", "Plant North", ""}),
                                 file, &error))
        << error.toStdString();
    return file;
}

QString ReportTest::calibrateActivePower() {
    window->EnterFullMode();
    QString status;
    // Yes is queued before btnCal because that click asks for confirmation; the status is read
    // before the dialogs are closed.
    EXPECT_TRUE(whileShown(*Named<QAction>(*window, "bbEditCalibration"), *cal, [&] {
        cal->findChild<QPushButton*>("btnP")->click();
        interaction.answers = {Answer::Yes};
        cal->findChild<QPushButton*>("btnCal")->click();
        status = cal->findChild<QLabel*>("lblStatus")->text();
        cal->findChild<QPushButton*>("btnStatClose")->click();
        cal->findChild<QPushButton*>("btnClose")->click();
    }));
    return status;
}

// Expects the journal to hold at least one action, since back() is taken from it.
void ReportTest::untilLastActionSettled() {
    ASSERT_TRUE(platform.clock.runUntil(
        [] { return CommandHost.journal.actions().back().settled(); }, 10000));
}

void ReportTest::resetKWh() {
    interaction.answers = {Answer::Yes};
    Named<QToolButton>(*window, "IndPtotButton")->click();
    untilLastActionSettled();
}

void ReportTest::setDeviceClock() {
    interaction.answers = {Answer::Yes};
    Named<QToolButton>(*window, "edRTCButton")->click();
    untilLastActionSettled();
}

void ReportTest::inReportDialog(const std::function<void(report::ReportDialog&)>& inside) {
    bool shown = false;
    // A zero-delay timer runs once the modal dialog's own event loop is running, because trigger
    // blocks while it is shown; with no report dialog active, shown stays false and the check
    // below fails.
    QTimer::singleShot(0, window.get(), [&] {
        auto* dialog = qobject_cast<report::ReportDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        inside(*dialog);
        // The callback may already have closed the dialog, so it is rejected only while still
        // visible.
        if (dialog->isVisible())
            dialog->reject();
    });
    Named<QAction>(*window, "bbServiceReport")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(shown);
}

QString ReportTest::saveReport(const report::ReportHeader& header, const QString& file) {
    QString status;
    inReportDialog([&](report::ReportDialog& dialog) {
        Named<QLineEdit>(dialog, "companyEdit")->setText(QString::fromStdString(header.company));
        Named<QLineEdit>(dialog, "technicianEdit")
            ->setText(QString::fromStdString(header.technician));
        Named<QLineEdit>(dialog, "siteEdit")->setText(QString::fromStdString(header.site));
        Named<QPlainTextEdit>(dialog, "notesEdit")
            ->setPlainText(QString::fromStdString(header.notes));
        // The file is queued before the click, because saving asks for a file name.
        interaction.files = {file};
        Named<QPushButton>(dialog, "savePdfButton")->click();
        status = Named<QLabel>(dialog, "statusLabel")->text();
        Named<QPushButton>(dialog, "closeButton")->click();
    });
    return status;
}

QString ReportTest::pdfText(const QString& file) {
    QProcess tool;
    tool.start("pdftotext", {file, "-"});
    // Waits up to 30 s; if the tool cannot run, the output is empty and so is the text returned.
    EXPECT_TRUE(tool.waitForFinished(30000)) << "pdftotext (Debian: poppler-utils)";
    // Ligatures ("fi") back to their letters, every line break and run of
    // blanks (between table cells too) to one blank.
    return QString::fromUtf8(tool.readAllStandardOutput())
        .normalized(QString::NormalizationForm_KC)
        .simplified();
}

int ReportTest::pdfPages(const QString& file) {
    QProcess tool;
    tool.start("pdfinfo", {file});
    EXPECT_TRUE(tool.waitForFinished(30000)) << "pdfinfo (Debian: poppler-utils)";
    const QRegularExpressionMatch pages =
        QRegularExpression(R"(Pages:\s+(\d+))")
            .match(QString::fromUtf8(tool.readAllStandardOutput()));
    // Returns 0 when no Pages line is found, as happens when pdfinfo cannot run.
    return pages.hasMatch() ? pages.captured(1).toInt() : 0;
}

}  // namespace kestro::test
