/*
 * Lists the ports 1..kMaxListedPort that the probe reports available, with each one's device path
 * as the entry's tooltip. SelectComPort builds a fresh dialog on every call. It runs the dialog
 * through the RunComSelect hook, or else modally, and turns the outcome into kPortSelected or
 * kNoPortSelected.
 */
#include "shell/Comselect.h"

#include "platform/PortAvailability.h"
#include "platform/core/PortMap.h"
#include "shell/WindowPlacement.h"
#include "ui_Comselect.h"

namespace kestro {

ComSelectRunner RunComSelect;
PortProbe ComSelectProbe = ProbePort;

PortProbeResult ProbePort(int portNumber) {
    return {IsPortAvailable(portNumber), QString::fromStdString(PortMap::devicePath(portNumber))};
}

TfrmComSelect::TfrmComSelect(QWidget* parent, PortProbe probe)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmComSelect>()) {
    ui->setupUi(this);
    MakeFixedDialog(*this, 258, 119);
    FormCreate(probe);
}

TfrmComSelect::~TfrmComSelect() = default;

void TfrmComSelect::FormCreate(const PortProbe& probe) {
    for (int n = 1; n <= kMaxListedPort; ++n) {
        const PortProbeResult port = probe(n);
        if (!port.available)
            continue;
        ui->cbComPorts->addItem(QString("COM%1").arg(n));
        ui->cbComPorts->setItemData(ui->cbComPorts->count() - 1, port.device, Qt::ToolTipRole);
    }
    // An empty list leaves no current entry, so SelectedPortNumber gives 0.
    ui->cbComPorts->setCurrentIndex(ui->cbComPorts->count() > 0 ? 0 : -1);
    // With nothing to choose, OK would have no port to give.
    ui->btnOk->setEnabled(ui->cbComPorts->count() > 0);
}

int TfrmComSelect::SelectedPortNumber() const {
    if (ui->cbComPorts->currentIndex() < 0)
        return 0;
    // Reads the number after "COM"; for example, "COM12" gives 12.
    return ui->cbComPorts->currentText().mid(3).toInt();
}

void TfrmComSelect::showEvent(QShowEvent* event) {
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

int SelectComPort(int& portNumber) {
    // An empty ComSelectProbe falls back to ProbePort.
    TfrmComSelect dialog(nullptr, ComSelectProbe ? ComSelectProbe : ProbePort);
    const int result = RunComSelect ? RunComSelect(dialog) : dialog.exec();
    const bool ok = result == QDialog::Accepted;
    const int chosen = dialog.SelectedPortNumber();
    // Cancel and an OK with nothing listed both leave portNumber untouched.
    if (!ok || chosen <= 0)
        return kNoPortSelected;
    portNumber = chosen;
    return kPortSelected;
}

}  // namespace kestro
