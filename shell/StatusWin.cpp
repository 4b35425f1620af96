/*
 * Sets the About dialog to a fixed 401 by 221 size with pixel-sized fonts on its three labels, and
 * centres it on the screen every time it is shown.
 */
#include "shell/StatusWin.h"

#include "shell/WindowPlacement.h"
#include "ui_StatusWin.h"

namespace kestro {

TfrmStatus* frmStatus = nullptr;

namespace {
void SetType(QLabel& label, int pixels, QFont::Weight weight, bool italic = false) {
    QFont type = label.font();
    type.setPixelSize(pixels);
    type.setWeight(weight);
    type.setItalic(italic);
    label.setFont(type);
}
}  // namespace

TfrmStatus::TfrmStatus(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmStatus>()) {
    ui->setupUi(this);
    MakeFixedDialog(*this, 401, 221);
    SetType(*ui->lblVarnesk, 37, QFont::Black, true);
    SetType(*ui->lblVersion, 27, QFont::Bold);
    SetType(*ui->lblSoftwareDescription, 13, QFont::Normal);
}

TfrmStatus::~TfrmStatus() = default;

// Centred before the base class handles the show, so each opening starts in the middle.
void TfrmStatus::showEvent(QShowEvent* event) {
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

}  // namespace kestro
