#pragma once
// Unit EUnits: the device configuration dialog. It edits Config directly:
// the fields are filled from Config when the dialog is shown and stored back
// only by Download; Upload reads the analyzer's configuration into Config
// through the main window. The device commands report on its status panel.

#include <functional>
#include <memory>

#include "dialogs/DeviceDialog.h"

namespace Ui {
class TfrmEng;
}

namespace kestro {

// Set once the user has changed the configuration's name; never cleared.
extern bool NameEdited;

class TfrmEng : public DeviceDialog {
    Q_OBJECT

  public:
    explicit TfrmEng(QWidget* parent = nullptr);
    ~TfrmEng() override;

    void RecordToForm() override;
    // Stores the fields into Config in their fixed order and updates
    // ConfigSaved. Stops at the first field that cannot be stored (after
    // telling the user), with the fields before it already stored, and
    // returns false.
    bool FormToRecord();

    // The main window's UploadConfigToFile: offers to save unsaved changes,
    // asks for the file to receive the upload, then uploads.
    std::function<void()> UploadConfigToFile;

  protected:
    void FormShow() override;

  private:
    void btnDownloadClick();
    bool ConfirmBaudRate();
    void btnUploadClick();
    void edConfigNamePropertiesEditValueChanged();

    std::unique_ptr<Ui::TfrmEng> ui;
    QString firmwareVersion_;  // the version label's text, as Config held it
};

}  // namespace kestro
