#pragma once
// What the configuration and calibration dialogs share: a window of fixed
// layout, centred each time the program shows it; the status panel through
// which the device commands report; number fields bound to Config's values,
// written back with three decimals when the focus leaves them; and a Close
// (the button, Escape, the window's close) that works only while the
// dialog's own Close button is enabled, not while a command is waiting.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <vector>

#include "config/Configuration.h"
#include "device/DeviceCommands.h"
#include "dialogs/StatusPanel.h"

namespace kestro {

class DeviceDialog : public QDialog, public CommandDialog {
    Q_OBJECT

  public:
    void ShowStatus(const QString& text, bool closeEnabled, const QColor& colour) override;

  protected:
    // The widgets of the form that the shared behaviour works on.
    struct Parts {
        QWidget& statusPanel;
        QLabel& statusTitle;
        QLabel& statusText;
        QPushButton& statusClose;
        QPushButton& close;
        // Disabled while the status panel is shown, Close among them.
        std::vector<QWidget*> buttons;
    };

    struct NumberBinding {
        QLineEdit* field;
        float ConfigRecord::*value;
    };

    explicit DeviceDialog(QWidget* parent);
    ~DeviceDialog() override;

    // Called once the form's widgets exist; `numbers` in the order in which
    // they are stored.
    void SetUpDeviceDialog(const Parts& parts, std::vector<NumberBinding> numbers);

    void HideStatus();
    const std::vector<NumberBinding>& Numbers() const { return numbers_; }
    void ShowNumbers(int decimals);
    // Stores the fields into Config in their order. Stops at the first that
    // is not a number (after telling the user) and returns false.
    bool StoreNumbers();

    // What the dialog does each time the program shows it, after centring.
    virtual void FormShow() = 0;

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

  private:
    std::unique_ptr<StatusPanel> status_;
    QPushButton* close_ = nullptr;
    std::vector<NumberBinding> numbers_;
};

}  // namespace kestro
