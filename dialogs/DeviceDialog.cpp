/*
 * Implements the behaviour shared by the device dialogs. SetUpDeviceDialog wires the status panel,
 * the Close button and a focus-exit filter on each bound number field. showEvent centres the
 * window and runs the subclass's FormShow each time the program shows it. Number fields are read
 * from and written to Config through member pointers, in the order given at setup.
 * SetUpDeviceDialog must run before ShowStatus or HideStatus, since status_ is null until then.
 */
#include "dialogs/DeviceDialog.h"

#include <QShowEvent>

#include "dialogs/FixedDialog.h"
#include "dialogs/NumberField.h"

namespace kestro {

DeviceDialog::DeviceDialog(QWidget* parent) : QDialog(parent) {}

DeviceDialog::~DeviceDialog() = default;

void DeviceDialog::SetUpDeviceDialog(const Parts& parts, std::vector<NumberBinding> numbers) {
    SetUpFixedDialog(*this);
    status_ = std::make_unique<StatusPanel>(parts.statusPanel, parts.statusTitle, parts.statusText,
                                            parts.statusClose, parts.buttons);
    close_ = &parts.close;
    numbers_ = std::move(numbers);
    // Makes eventFilter see each bound field's focus exit, so the field is reformatted as the user
    // leaves it.
    for (const NumberBinding& number : numbers_)
        number.field->installEventFilter(this);
    connect(close_, &QPushButton::clicked, this, &DeviceDialog::reject);
    connect(&parts.statusClose, &QPushButton::clicked, this, [this] { status_->close(); });
}

void DeviceDialog::ShowStatus(const QString& text, bool closeEnabled, const QColor& colour) {
    status_->show(text, closeEnabled, colour);
}

void DeviceDialog::HideStatus() {
    status_->hide();
}

void DeviceDialog::ShowNumbers(int decimals) {
    for (const NumberBinding& number : numbers_)
        ShowNumber(*number.field, Config.*number.value, decimals);
}

bool DeviceDialog::StoreNumbers() {
    for (const NumberBinding& number : numbers_) {
        if (!StoreField(*number.field, Config.*number.value))
            return false;
    }
    return true;
}

void DeviceDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window brought back from being minimised is no new showing.
    if (event->spontaneous())
        return;
    CentreOnScreen(*this);
    FormShow();
}

bool DeviceDialog::eventFilter(QObject* watched, QEvent* event) {
    // The filter is installed only on the bound fields, all QLineEdits, which makes the cast hold.
    if (IsFieldExit(event))
        FormatField(*static_cast<QLineEdit*>(watched));
    return QDialog::eventFilter(watched, event);
}

void DeviceDialog::reject() {
    // close_ is null before setup, so Escape or the window's close does nothing until the dialog
    // is set up.
    if (close_ && close_->isEnabled())
        QDialog::reject();
}

}  // namespace kestro
