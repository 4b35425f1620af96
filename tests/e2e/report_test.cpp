// The service report of a visit, against the simulator: a download, a
// calibration and an energy reset, then File > Service report... saves the
// PDF, whose text holds what the analyzer said and what was done.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include "device/DeviceCommands.h"
#include "tests/e2e/KestroFixture.h"
#include "tests/support/Named.h"
#include "tests/support/Waiting.h"
#include "tests/support/WhileShown.h"
#include "tools/report/ReportDialog.h"

using namespace kestro;
using namespace kestro::test;

namespace {

// This is the longest wait for a command's status panel to settle.
constexpr int kCommandMs = 15000;
// The simulator reports this firmware string, and the report must quote it verbatim after
// "Firmware ".
constexpr char kFirmware[] = "RVX82A V2.07 e2e";

// Each test drives the program against the simulator through its dialogs and then checks the saved
// report's text.
class ReportOnSimulator : public KestroTest {
  protected:
    static void enter(QDialog& dialog, const char* field, const QString& number) {
        // The text is set directly, so no keystroke handling or input masks are exercised.
        dialog.findChild<QLineEdit*>(field)->setText(number);
    }

    // Presses `button` of `dialog` and waits for the status panel's Close.
    static QString press(QDialog& dialog, const char* button) {
        dialog.findChild<QPushButton*>(button)->click();
        auto* close = dialog.findChild<QPushButton*>("btnStatClose");
        // A visible, enabled Close means the command has finished. The result of the wait is
        // ignored: on timeout, whatever text stands then is returned, and the caller's comparison
        // fails.
        waitUntil([&] { return close->isVisible() && close->isEnabled(); }, kCommandMs);
        // The status text is read before Close is pressed.
        const QString shown = dialog.findChild<QLabel*>("lblStatus")->text();
        close->click();
        // Pressing btnClose then closes the dialog itself.
        dialog.findChild<QPushButton*>("btnClose")->click();
        return shown;
    }

    // Saves the report through its dialog into `file`; the dialog's text.
    QString saveReport(const QString& file) {
        QString shown;
        QTimer::singleShot(0, &window(), [&] {
            auto* dialog = qobject_cast<report::ReportDialog*>(QApplication::activeModalWidget());
            // With no report dialog up, nothing is saved and `shown` stays empty, so the caller's
            // comparison fails.
            if (!dialog)
                return;
            Named<QLineEdit>(*dialog, "companyEdit")->setText("Acme Energy Services");
            Named<QLineEdit>(*dialog, "technicianEdit")->setText("J. Smith");
            Named<QLineEdit>(*dialog, "siteEdit")->setText("Plant North");
            Named<QPlainTextEdit>(*dialog, "notesEdit")
                ->setPlainText("Main switchboard, feeder 3.");
            // The path is set just before saving, so it becomes the file the program gets when it
            // asks where to save.
            interaction.files = {file};
            Named<QPushButton>(*dialog, "savePdfButton")->click();
            // The click runs the save before returning, so the status label already holds its
            // outcome here.
            shown = Named<QLabel>(*dialog, "statusLabel")->text();
            Named<QPushButton>(*dialog, "closeButton")->click();
        });
        // trigger() returns only once the modal dialog is closed, by which time `shown` has been
        // filled.
        Named<QAction>(window(), "bbServiceReport")->trigger();
        return shown;
    }

    static QString pdfText(const QString& file) {
        QProcess tool;
        // The "-" argument makes pdftotext write the extracted text to standard output.
        tool.start("pdftotext", {file, "-"});
        // The failure message names the package that provides the tool.
        EXPECT_TRUE(tool.waitForFinished(30000)) << "pdftotext (Debian: poppler-utils)";
        // NFKC folds compatibility characters such as the "ﬁ" ligature into plain letters, and
        // simplified() joins wrapped lines into single spaces, so phrases split across lines in
        // the PDF still match.
        return QString::fromUtf8(tool.readAllStandardOutput())
            .normalized(QString::NormalizationForm_KC)
            .simplified();
    }
};

// The download, the calibration, the energy reset and the clock setting each leave a section that
// the report must show.
TEST_F(ReportOnSimulator, AReportAfterADownloadACalibrationAndAResetHoldsThemAll) {
    ASSERT_NO_FATAL_FAILURE(startSimulator({"--firmware", kFirmware}));
    ASSERT_NO_FATAL_FAILURE(startKestro());
    ASSERT_TRUE(status->waitFor(kValid, kFirstAnswerMs)) << status->history().toStdString();

    // A 100 A feeder on 5 A CTs, its voltages measured directly;
    // calibrated at 5 A and 230 V.
    QString downloaded, calibrated;
    // The lambda fills and downloads the configuration dialog opened by the action, and returns
    // its outcome through `downloaded`.
    ASSERT_TRUE(whileShown(*Named<QAction>(window(), "bbEditConfig"), *frmEng, [&] {
        frmEng->findChild<QLineEdit*>("edConfigName")->setText("Feeder 3");
        frmEng->findChild<QComboBox*>("cbBaud")->setCurrentText("9600");
        frmEng->findChild<QSpinBox*>("seSlaveID")->setValue(1);
        // A 5 A input scaled to 100 A gives a 100/5 current ratio, while 400 V mapped to 400 V is
        // a direct voltage connection.
        for (const char* field : {"meInpIr", "meInpIs", "meInpIt"})
            enter(*frmEng, field, "5");
        for (const char* field : {"meInpVr", "meInpVs", "meInpVt"})
            enter(*frmEng, field, "400");
        for (const char* field : {"meEngIr", "meEngIs", "meEngIt"})
            enter(*frmEng, field, "100");
        for (const char* field : {"meEngVr", "meEngVs", "meEngVt"})
            enter(*frmEng, field, "400");
        downloaded = press(*frmEng, "btnDownload");
    }));
    EXPECT_EQ(downloaded, "Configuration downloaded.");
    window().EnterFullMode();
    ASSERT_TRUE(whileShown(*Named<QAction>(window(), "bbEditCalibration"), *frmCal, [&] {
        frmCal->findChild<QPushButton*>("btnP")->click();
        for (const char* field : {"meCalIr", "meCalIs", "meCalIt"})
            enter(*frmCal, field, "5");
        for (const char* field : {"meCalVr", "meCalVs", "meCalVt"})
            enter(*frmCal, field, "230");
        // This Yes answers the confirmation that the calibration asks for.
        interaction.answers = {Answer::Yes};
        calibrated = press(*frmCal, "btnCal");
    }));
    EXPECT_EQ(calibrated, "Calibration success.");
    // The energy-reset and clock buttons each need a Yes. Each pass waits until the journal's last
    // action has settled, so the two commands never overlap.
    for (QToolButton* button : {Named<QToolButton>(window(), "IndPtotButton"),
                                Named<QToolButton>(window(), "edRTCButton")}) {
        interaction.answers = {Answer::Yes};
        button->click();
        ASSERT_TRUE(
            waitUntil([] { return CommandHost.journal.actions().back().settled(); }, kCommandMs));
    }
    // A few readings with the new configuration, for steady wiring findings.
    waitUntil([] { return false; }, 8000);
    interaction.messages.clear();
    interaction.beeps.clear();

    const QString file = workDir.filePath("Plant North.pdf");
    // The expected path uses native separators, so on Windows it contains backslashes.
    EXPECT_EQ(saveReport(file), "Saved to " + QDir::toNativeSeparators(file) + ".");
    const QString text = pdfText(file);
    // The phrases cover the header fields, the link, the firmware, the fault and wiring state, and
    // one section per action, including each action's outcome.
    for (const QString& expected :
         {QString("Acme Energy Services"), QString("Plant North"), QString("Port COM1"),
          QString("Firmware ") + kFirmware, QString("Read for this report."),
          QString("The analyzer holds the configuration in effect."),
          QString("Fault lamps: none lit"), QString("Wiring"), QString("No wiring fault found"),
          QString("Download"), QString("Configuration \"Feeder 3\": slave ID 1, 9600 baud"),
          QString("Configuration downloaded."), QString("Calibration"),
          QString("Calibrate PR, PS, PT, VR, VS, VT (control word 01C7h)"),
          QString("Calibration success."), QString("Energy reset"), QString("kWh meter; it read"),
          QString("Valid response received <10h>."), QString("Clock setting")}) {
        // On failure, the missing phrase and the whole extracted text are printed.
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
    }
    // The analyzer's clock, set from the computer's, stands still from then
    // on (--freeze): a few seconds behind by the time of the report.
    const QRegularExpressionMatch drift = QRegularExpression(R"(Drift (-?\d+) s)").match(text);
    // The drift line must be present, or the bounds below would read a missing capture.
    ASSERT_TRUE(drift.hasMatch()) << text.toStdString();
    // The drift cannot be positive because the analyzer's clock stopped while the computer's kept
    // running; the lower bound of -60 s allows for a slow run.
    EXPECT_LE(drift.captured(1).toInt(), 0);
    EXPECT_GE(drift.captured(1).toInt(), -60);
    // The link statistics count the whole run: every request above and the
    // polls between them, answered.
    for (const char* counter : {R"(Requests sent\s+(\d+))", R"(Valid responses\s+(\d+))"}) {
        // The \s+ spans the single space that simplified() leaves between a label and its number.
        const QRegularExpressionMatch count = QRegularExpression(counter).match(text);
        ASSERT_TRUE(count.hasMatch()) << counter << "\n" << text.toStdString();
        // At least 4 counts the download, the calibration, the reset and the clock setting, each
        // one request with its answer.
        EXPECT_GE(count.captured(1).toInt(), 4) << counter;
    }
}

}  // namespace
