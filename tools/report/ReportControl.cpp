/*
 * Gathers the service report and sends it to a PDF or a printer. For its whole life the object
 * keeps a WiringWatch subscribed to the readings feed and points CommandHost.LatestReading at the
 * feed's latest reading; the destructor undoes both. run opens ReportDialog with savePdf and print
 * bound to this object; each stores the header, gathers a ServiceReport through BuildReport, asks
 * for a file or printer, and renders it through WriteReportPdf or PrintReport with a phasor
 * diagram painted from the report's wiring picture.
 */
#include "tools/report/ReportControl.h"

#include <QDir>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "config/Configuration.h"
#include "device/DeviceCommands.h"
#include "device/ReadingsFeed.h"
#include "modbus/DB_Modbus.h"
#include "modbus/Ports.h"
#include "platform/Regional.h"
#include "platform/UserInteraction.h"
#include "shell/MainState.h"
#include "tools/report/ReportDialog.h"
#include "tools/report/ReportDocument.h"
#include "tools/report/ReportSettings.h"
#include "tools/wiring/ConfigFullScale.h"
#include "tools/wiring/PhasorPainter.h"

namespace kestro::report {

namespace {

// Milliseconds since the epoch plus the UTC offset in force, so the moment can be shown later in
// the same local time.
TimeStamp stampOf(const QDateTime& moment) {
    return TimeStamp{moment.toMSecsSinceEpoch(), moment.offsetFromUtc()};
}

ConfigurationInEffect configurationInEffect() {
    ConfigurationInEffect c;
    c.name = Config.Name.toStdString();
    c.file = QDir::toNativeSeparators(CurrentConfigFile()).toStdString();
    c.block.baud = Config.Baud;
    c.block.slaveId = Config.SlaveID;
    for (size_t i = 0; i < regmap::kFullScaleCount; ++i)
        c.block.fullScale[i] = Config.*ConfigFloats[i];
    // The firmware text is turned into Latin-1 bytes.
    c.block.firmware = Config.FirmwareVersion.toLatin1().toStdString();
    return c;
}

std::optional<wiring::FullScale> configFullScale() {
    return wiring::engineeringFullScale(Config);
}

// Square, large enough to stay sharp on paper.
constexpr int kDiagramPixels = 1200;

}  // namespace

// context_ is declared before wiring_, so it exists when the siteFlow lambda is built; the lambda
// reads siteFlow on each call, not once.
ReportControl::ReportControl(ReadingsFeed& feed, QWidget& window, ReportContext context)
    : feed_(feed),
      window_(window),
      context_(std::move(context)),
      wiring_(configFullScale, [this] { return context_.siteFlow(); }) {
    feed_.subscribe(wiring_);
    CommandHost.LatestReading = [this] { return feed_.latest(); };
}

ReportControl::~ReportControl() {
    // Replaced with a lambda giving nullptr rather than left pointing at this object.
    CommandHost.LatestReading = [] { return nullptr; };
    feed_.unsubscribe(wiring_);
}

void ReportControl::run() {
    // A header kept earlier in this run wins over the file, since the file may not have been
    // writable.
    const ReportHeader header = header_ ? *header_ : ReadReportHeader(context_.settingsReadFile());
    // Print is offered only when Qt lists at least one printer.
    ReportDialog dialog(header, !QPrinterInfo::availablePrinterNames().isEmpty(), &window_);
    dialog.savePdf = [this](const ReportHeader& h) { return savePdf(h); };
    dialog.print = [this](const ReportHeader& h) { return print(h); };
    dialog.exec();
    // The header is kept even when the dialog is closed without saving or printing.
    keepHeader(dialog.header());
}

// The analyzer's column: the last upload's block, or one read now.
ServiceReport ReportControl::gather(const ReportHeader& header) {
    const QDateTime now = CommandHost.CurrentDateTime();
    ReportInputs in;
    in.header = header;
    in.created = stampOf(now);
    in.kestroVersion = KESTRO_VERSION;
    in.port = Ports.PortOpen ? Settings.Port.Name.toStdString() : std::string();
    in.slaveAddress = DB_Modbus.TargetSlave;
    in.lineBaud = Settings.Port.Baud.toInt();
    in.configuration = configurationInEffect();
    in.readBack = CommandHost.journal.lastReadBack();
    // Set before the fallback read, so a block read now is not reported as coming from the upload.
    in.readBackFromUpload = in.readBack.has_value();
    if (!in.readBack)
        in.readBack = ReadConfigurationBlock(&in.readBackFailure);
    if (const ReadingSnapshot* latest = feed_.latest())
        in.snapshot = *latest;
    // Readings are stamped with the computer's clock itself.
    in.wiring = wiring_.picture(QDateTime::currentMSecsSinceEpoch());
    in.actions = CommandHost.journal.actions();
    in.link = context_.linkCounts();
    in.history = context_.trendHistory();
    // The locale's decimal separator goes into the action descriptions.
    return BuildReport(in, DecimalSeparator());
}

QString ReportControl::savePdf(const ReportHeader& header) {
    keepHeader(header);
    // The report is gathered before the file dialog opens, so it stands as of the button press.
    const ServiceReport report = gather(header);
    FileDialogRequest request;
    request.title = "Save Service Report";
    request.folder = Settings.Path;
    request.fileName = ProposedReportName(header.site, CommandHost.CurrentDateTime().date());
    request.filter = "PDF (*.pdf)";
    request.defaultSuffix = "pdf";
    request.save = true;
    request.confirmOverwrite = true;
    const std::optional<QString> file = Interaction().chooseFile(request);
    if (!file)
        return "The report was not saved.";
    QString error;
    // A write failure beeps, shows the error with the file's native path, and reports the report
    // as not saved.
    if (!writePdf(report, *file, &error)) {
        Interaction().beep(Beep::Exclamation);
        Interaction().message(
            MessageKind::Error,
            "The report cannot be saved to " + QDir::toNativeSeparators(*file) + ": " + error,
            Buttons::Ok);
        return "The report was not saved.";
    }
    return "Saved to " + QDir::toNativeSeparators(*file) + ".";
}

QString ReportControl::print(const ReportHeader& header) {
    keepHeader(header);
    const ServiceReport report = gather(header);
    QPrinter printer;
    QPrintDialog dialog(&printer, &window_);
    // Cancelling Qt's print dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted)
        return "The report was not printed.";
    printOn(report, printer);
    return "Sent to " + printer.printerName() + ".";
}

bool ReportControl::writePdf(const ServiceReport& report, const QString& file,
                             QString* error) const {
    return WriteReportPdf(report, diagramOf(report), file, error);
}

void ReportControl::printOn(const ServiceReport& report, QPagedPaintDevice& printer) const {
    PrintReport(report, diagramOf(report), printer);
}

QImage ReportControl::diagramOf(const ServiceReport& report) const {
    // No wiring picture gives a null image, and the document then leaves the diagram out.
    if (!report.wiring)
        return QImage();
    QImage image(kDiagramPixels, kDiagramPixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    // A pixel size of 1200 / 30 = 40 keeps the labels in proportion to the 1200-pixel square.
    font.setPixelSize(kDiagramPixels / 30);
    painter.setFont(font);
    wiring::paintPhasorDiagram(painter, QRectF(image.rect()), report.wiring->diagram,
                               report.wiring->old);
    return image;
}

// Kestro.ini keeps it for the next run; a file that cannot be written
// keeps it for this one.
void ReportControl::keepHeader(const ReportHeader& header) {
    // Held in memory first, so the header survives even when the file is not written.
    header_ = header;
    const QString file = context_.settingsWriteFile();
    // An empty write file skips the file; the write's error text is not asked for.
    if (!file.isEmpty())
        WriteReportHeader(file, header, nullptr);
}

}  // namespace kestro::report
