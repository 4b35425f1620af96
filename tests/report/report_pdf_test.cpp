// The service report saved as a PDF through its dialog: the file proposed,
// the text of the PDF under a point and a comma locale, the header kept in
// Kestro.ini; the chart of the last hour; what goes to a printer.
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>

#include "platform/Regional.h"
#include "tests/report/ReportFixture.h"
#include "tests/support/Named.h"
#include "tools/report/ReportControl.h"

namespace kestro::test {
namespace {

// Each test runs under the locale its LocaleCase gives, and numbers in the expected text are
// written with that locale's separator.
class ReportPdfTest : public ReportTest, public ::testing::WithParamInterface<LocaleCase> {
  protected:
    void SetUp() override {
        // The locale is set before ReportTest::SetUp, so everything that setup starts already sees
        // it.
        locale_.emplace(GetParam());
        ReportTest::SetUp();
    }
    // "2.5" with the locale's decimal separator.
    static QString local(QString number) { return number.replace('.', QChar(DecimalSeparator())); }

  private:
    // This is optional because it can only be built in SetUp, where GetParam is available.
    std::optional<LocaleScope> locale_;
};

// The notes carry a line break, which must survive the save to Kestro.ini and come back in the
// next dialog.
const report::ReportHeader kHeader{"Acme Service", "J. Smith", "Plant North",
                                   "Panel 2, left feeder\nCT ratio checked"};

TEST_P(ReportPdfTest, ThePdfHoldsTheValuesFindingsAndActionsInTheScreensNumbers) {
    startPolling();
    ASSERT_EQ(download(), "Configuration downloaded.");
    resetKWh();
    // This is the name the save dialog is expected to propose (checked below), so the stubbed
    // dialog's answer and the proposal agree.
    const QString file = inProgram("Plant North 2026-12-11.pdf");

    // The dialog's status names the file it wrote.
    EXPECT_EQ(saveReport(kHeader, file), "Saved to " + file + ".");

    // Saving asks for exactly one file, and asks for it with overwrite confirmation.
    ASSERT_EQ(interaction.dialogs.size(), 1u);
    const FileDialogRequest& asked = interaction.dialogs[0];
    EXPECT_EQ(asked.title, "Save Service Report");
    EXPECT_EQ(asked.folder, programPath());
    EXPECT_EQ(asked.fileName, "Plant North 2026-12-11.pdf");
    EXPECT_EQ(asked.filter, "PDF (*.pdf)");
    EXPECT_TRUE(asked.save);
    EXPECT_TRUE(asked.confirmOverwrite);

    // The PDF text is flattened to one line, so a phrase that spans table cells is matched with
    // single spaces between them.
    const QString text = pdfText(file);
    for (const QString& expected :
         {QString("Service report"), QString("Acme Service"), QString("J. Smith"),
          QString("Plant North"), QString("CT ratio checked"), QString("Feeder 3"),
          QString("RVX82A V1.10"), QString("Read for this report."),
          QString("The analyzer holds the configuration in effect."),
          // Ir input full scale 1.5 A and the calibration of nothing: the
          // dialog's three decimals.
          "Ir input full scale " + local("1.500") + " A",
          "Vt engineering full scale " + local("12.500") + " V", QString("Fault lamps: none lit"),
          QString("Active power: PR forward, PS forward"), QString("The voltage of phase R reads"),
          QString("Download"), QString("Configuration downloaded."), QString("Energy reset"),
          QString("kWh meter; it read 152"), QString("Valid response received <10h>."),
          // Every transaction of the run answered on the simulated line.
          QString("Link statistics Requests sent"), QString("No response 0 CRC failures 0")}) {
        // On failure the whole text is printed to show where the phrase went.
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
    }
    // The screen's decimals: currents with one, the power factor with two.
    const QString separator = QRegularExpression::escape(local("."));
    // Phase R's current, voltage, active and reactive power.
    EXPECT_TRUE(text.contains(
        QRegularExpression("R \\d+" + separator + "\\d A \\d+ V -?\\d+ W -?\\d+ Var ")))
        << text.toStdString();
    // The power factor has two decimals, as on the screen.
    EXPECT_TRUE(text.contains(QRegularExpression("PF \\d" + separator + "\\d\\d ")));
    // The whole report, including its actions and link statistics, fits in one to three pages.
    const int pages = pdfPages(file);
    EXPECT_GE(pages, 1);
    EXPECT_LE(pages, 3);
}

TEST_P(ReportPdfTest, TheHeaderIsKeptInItsOwnSectionOfKestroIni) {
    startPolling();
    // An unrelated PORTS section is added to check that saving the header leaves it, and CONFIG,
    // as they were.
    writeIni(programDir.path(), readFile(iniFile()) + "[PORTS]\nCOM5=/dev/ttyUSB4\n");

    saveReport(kHeader, inProgram("report.pdf"));

    const QMap<QString, QString> kept = section(iniFile(), "REPORT");
    EXPECT_EQ(kept.value("Company"), "Acme Service");
    EXPECT_EQ(kept.value("Technician"), "J. Smith");
    EXPECT_EQ(kept.value("Site"), "Plant North");
    EXPECT_EQ(section(iniFile(), "PORTS").value("COM5"), "/dev/ttyUSB4");
    EXPECT_EQ(section(iniFile(), "CONFIG").value("FileName"), "plant.cfg");
    // The next report starts with it, line break included.
    inReportDialog([&](report::ReportDialog& dialog) {
        // The notes come back whole, with the line break from kHeader.
        EXPECT_EQ(dialog.header().notes, kHeader.notes);
        EXPECT_EQ(dialog.header().company, kHeader.company);
    });
}

TEST_P(ReportPdfTest, ACancelledFileDialogWritesNothing) {
    startPolling();
    QString status;
    inReportDialog([&](report::ReportDialog& dialog) {
        // A null answer is the user cancelling the file dialog.
        interaction.files = {std::nullopt};
        Named<QPushButton>(dialog, "savePdfButton")->click();
        status = Named<QLabel>(dialog, "statusLabel")->text();
    });
    EXPECT_EQ(status, "The report was not saved.");
    // Cancelling leaves no PDF in the program folder.
    EXPECT_TRUE(QDir(programPath()).entryList({"*.pdf"}).isEmpty());
}

// Readings from 09:00 to 09:12, the report at 09:12: the hour from 08:12.
TEST_P(ReportPdfTest, TheChartOfTheLastHourHasItsPanelsAxesAndTimes) {
    startPollingAt(QTime(9, 0));
    // Twelve minutes of polling on the virtual clock; the clock the report reads is then set to
    // match, so the hour shown runs from 08:12 to 09:12.
    platform.clock.advanceMs(12 * 60000);
    setClock(QTime(9, 12));

    const QString file = reportPdf("chart.pdf");
    const QString text = pdfText(file);
    auto time = [](int hour, int minute) {
        // Axis times use the locale's short time format, so the expected labels follow the locale
        // in the same way.
        return QLocale().toString(QTime(hour, minute), QLocale::ShortFormat);
    };
    auto moment = [](int hour, int minute) {
        const QDateTime at(QDate(2026, 12, 11), QTime(hour, minute));
        return ShortDateText(at) + " " + LongTimeText(at);
    };
    for (const QString& expected :
         {"The last hour From " + moment(8, 12) + " to " + moment(9, 12),
          QString("Phase currents (A)"), QString("Phase voltages (V)"),
          QString("Total active power (W)"), time(8, 20), time(8, 50), time(9, 10)}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
    }
    // The simulated analyzer's currents, 3 to 5 A, are labelled in halves
    // of an ampere, with the locale's separator.
    const qsizetype currents = text.indexOf("Phase currents (A)");
    // Only the text between the current panel's title and the voltage panel's title is searched,
    // so the voltage and power labels cannot satisfy the check.
    const QString axis = text.mid(currents, text.indexOf("Phase voltages (V)") - currents);
    const QChar other = DecimalSeparator() == '.' ? ',' : '.';
    EXPECT_TRUE(
        axis.contains(QRegularExpression("\\d" + QRegularExpression::escape(local(".")) + "5 ")))
        << axis.toStdString();
    // No axis number may use the other locale's separator.
    EXPECT_FALSE(
        axis.contains(QRegularExpression("\\d" + QRegularExpression::escape(other) + "\\d")));
    EXPECT_LE(pdfPages(file), 3);
}

TEST_P(ReportPdfTest, WithoutReadingsTheReportSaysSoInOneLine) {
    // The simulated analyzer answers no frame, so polling never brings a reading.
    responder.OnReply = [](std::vector<uint8_t>&) { return false; };
    startProgramWith("plant.cfg", sample());
    platform.clock.advanceMs(10000);

    const QString text = pdfText(reportPdf("no readings.pdf"));
    EXPECT_TRUE(text.contains("The last hour No readings in the last hour.")) << text.toStdString();
    EXPECT_FALSE(text.contains("Phase currents (A)"));
}

// No printer here: the printer's own PDF output takes what would be printed.
TEST_P(ReportPdfTest, APrinterGetsTheSameReportAsThePdf) {
    startPollingAt(QTime(9, 0));
    platform.clock.advanceMs(3 * 60000);
    setClock(QTime(9, 3));
    // One gathered report feeds both outputs, so any difference can only come from writing versus
    // printing.
    report::ReportControl& control = window->reportControl();
    const report::ServiceReport r = control.gather(kHeader);
    const QString saved = inProgram("saved.pdf");
    ASSERT_TRUE(control.writePdf(r, saved, nullptr));

    const QString printed = inProgram("printed.pdf");
    {
        // The printer lives only in this block, so it is gone before its file is read back.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        control.printOn(r, printer);
    }

    const QString text = pdfText(printed);
    // The same text and page count show that the printed layout matches the saved PDF.
    EXPECT_EQ(text, pdfText(saved));
    EXPECT_EQ(pdfPages(printed), pdfPages(saved));
    for (const char* expected :
         {"Service report", "Acme Service", "Phase currents (A)", "Link statistics Requests sent"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
}

// Every test above runs once under a point locale and once under a comma locale.
KESTRO_POINT_AND_COMMA_LOCALES(ReportPdfTest);

}  // namespace
}  // namespace kestro::test
