#include "dialogs/Calibrate.h"

#include <QRegularExpressionValidator>

#include "device/Utility.h"
#include "platform/UserInteraction.h"
#include "shell/MainState.h"
#include "ui_Calibrate.h"

namespace kestro {

bool CalItEdited = false;

namespace {

constexpr int kCalItems = 9;           // item i stands for bit i of CalControl
constexpr int kCheckRows = 5;          // two columns: five items, then four
constexpr uint16_t kActive = 0x1C7;    // PR, PS, PT and the three voltages
constexpr uint16_t kReactive = 0x1F8;  // QR, QS, QT and the three voltages

// An optional minus, digits and one decimal separator. Both the point and
// the comma are admitted: a separator typed in the other locale's form must
// not vanish and silently make 1,5 into 15. It stays in the field, and the
// conversion (with the locale's separator) then says that it is no number.
QRegularExpression numberMask() {
    return QRegularExpression("-?[0-9]*[.,]?[0-9]*");
}

}  // namespace

TfrmCal::TfrmCal(QWidget* parent) : DeviceDialog(parent), ui(std::make_unique<Ui::TfrmCal>()) {
    ui->setupUi(this);
    SetUpDeviceDialog({*ui->pnlStatus,
                       *ui->pnlTitle,
                       *ui->lblStatus,
                       *ui->btnStatClose,
                       *ui->btnClose,
                       {ui->btnP, ui->btnQ, ui->btnCal, ui->btnClose}},
                      {{ui->meCalIr, &ConfigRecord::CalIr},
                       {ui->meCalIs, &ConfigRecord::CalIs},
                       {ui->meCalIt, &ConfigRecord::CalIt},
                       {ui->meCalVr, &ConfigRecord::CalVr},
                       {ui->meCalVs, &ConfigRecord::CalVs},
                       {ui->meCalVt, &ConfigRecord::CalVt}});
    const QRect list = ui->clbCalControl->contentsRect();
    ui->clbCalControl->setGridSize(QSize(list.width() / 2, list.height() / kCheckRows));
    mask_ = new QRegularExpressionValidator(this);
    connect(ui->btnP, &QPushButton::clicked, this, &TfrmCal::btnPClick);
    connect(ui->btnQ, &QPushButton::clicked, this, &TfrmCal::btnQClick);
    connect(ui->btnCal, &QPushButton::clicked, this, &TfrmCal::btnCalClick);
    connect(ui->meCalIt, &QLineEdit::textChanged, this,
            &TfrmCal::meCalItPropertiesEditValueChanged);
    CommandHost.calibrationDialog = this;
}

TfrmCal::~TfrmCal() {
    if (CommandHost.calibrationDialog == this)
        CommandHost.calibrationDialog = nullptr;
}

void TfrmCal::RecordToForm() {
    HideStatus();
    setChecks(Config.CalControl);
    ShowNumbers(3);
    CalItEdited = false;
    ui->clbCalControl->setFocus();
}

bool TfrmCal::FormToRecord() {
    const uint16_t before = Config.CalControl;
    Config.CalControl = 0;
    for (int i = 0; i < kCalItems; ++i) {
        if (ui->clbCalControl->item(i)->checkState() == Qt::Checked)
            Config.CalControl = SetBit(Config.CalControl, i);
    }
    if (!StoreNumbers())
        return false;
    ConfigSaved = Config.CalControl == before && !CalItEdited;
    return true;
}

void TfrmCal::FormShow() {
    setInputMasks();
    RecordToForm();
}

void TfrmCal::setInputMasks() {
    mask_->setRegularExpression(numberMask());
    for (const NumberBinding& number : Numbers())
        number.field->setValidator(mask_);
}

void TfrmCal::setChecks(uint16_t word) {
    for (int i = 0; i < kCalItems; ++i)
        ui->clbCalControl->item(i)->setCheckState(TestBit(word, i) ? Qt::Checked : Qt::Unchecked);
}

void TfrmCal::btnPClick() {
    setChecks(kActive);
}

void TfrmCal::btnQClick() {
    setChecks(kReactive);
}

void TfrmCal::btnCalClick() {
    Interaction().beep(Beep::Question);
    const Answer answer = Interaction().message(
        MessageKind::Confirmation, "Are you sure you want to calibrate the unit ?", Buttons::YesNo);
    if (answer == Answer::Yes && FormToRecord())
        CalibrateDevice();
}

void TfrmCal::meCalItPropertiesEditValueChanged() {
    CalItEdited = true;
}

}  // namespace kestro
