/*
 * Edits the report header and runs the save or print action bound by its owner. The four fields
 * are filled from the given header and read back by header(); Print is enabled only when canPrint
 * was true, and run disables the buttons for the length of an action, then shows the text it
 * returned.
 */
#include "tools/report/ReportDialog.h"
#include "ui_ReportDialog.h"

namespace kestro::report {

ReportDialog::ReportDialog(const ReportHeader& header, bool canPrint, QWidget* parent)
    : QDialog(parent), canPrint_(canPrint), ui(std::make_unique<Ui::ReportDialog>()) {
    ui->setupUi(this);
    ui->companyEdit->setText(QString::fromStdString(header.company));
    ui->technicianEdit->setText(QString::fromStdString(header.technician));
    ui->siteEdit->setText(QString::fromStdString(header.site));
    ui->notesEdit->setPlainText(QString::fromStdString(header.notes));
    ui->printButton->setEnabled(canPrint_);
    if (!canPrint_)
        ui->printButton->setToolTip("No printer is set up");
    // An action that was never bound does nothing when its button is clicked.
    connect(ui->savePdfButton, &QPushButton::clicked, this, [this] { run(savePdf); });
    connect(ui->printButton, &QPushButton::clicked, this, [this] { run(print); });
}

ReportDialog::~ReportDialog() = default;

ReportHeader ReportDialog::header() const {
    return {ui->companyEdit->text().toStdString(), ui->technicianEdit->text().toStdString(),
            ui->siteEdit->text().toStdString(), ui->notesEdit->toPlainText().toStdString()};
}

void ReportDialog::run(const std::function<QString(const ReportHeader&)>& action) {
    if (!action)
        return;
    // The action runs synchronously here, so the buttons stay disabled until it returns.
    for (QPushButton* button : {ui->savePdfButton, ui->printButton, ui->closeButton})
        button->setEnabled(false);
    ui->statusLabel->setText("Gathering the report...");
    // "Gathering" shows only until the action returns; its own text then replaces it.
    ui->statusLabel->setText(action(header()));
    ui->savePdfButton->setEnabled(true);
    // Print is re-enabled only where a printer was found.
    ui->printButton->setEnabled(canPrint_);
    ui->closeButton->setEnabled(true);
}

}  // namespace kestro::report
