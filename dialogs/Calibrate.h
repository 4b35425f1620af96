#pragma once
// Unit Calibrate: the calibration dialog. It shows which quantities a
// calibration adjusts (CalControl of Config) and the reference inputs applied
// to the analyzer meanwhile, and stores them into Config only when the user
// confirms a calibration; the calibrate command reports on its status panel.

#include <memory>

#include "dialogs/DeviceDialog.h"

class QRegularExpressionValidator;

namespace Ui {
class TfrmCal;
}

namespace kestro {

// Set whenever the value of the It input field changes; cleared by each fill
// of the dialog.
extern bool CalItEdited;

class TfrmCal : public DeviceDialog {
    Q_OBJECT

  public:
    explicit TfrmCal(QWidget* parent = nullptr);
    ~TfrmCal() override;

    void RecordToForm() override;
    // Stores the check list and the fields into Config and updates
    // ConfigSaved. Stops at the first field that does not convert (after
    // telling the user), with what came before it stored, and returns false.
    bool FormToRecord();

  protected:
    void FormShow() override;

  private:
    void setInputMasks();
    void setChecks(uint16_t word);
    void btnPClick();
    void btnQClick();
    void btnCalClick();
    void meCalItPropertiesEditValueChanged();

    std::unique_ptr<Ui::TfrmCal> ui;
    QRegularExpressionValidator* mask_ = nullptr;
};

}  // namespace kestro
