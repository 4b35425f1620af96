#pragma once
// Unit StatusWin: the About window, created once at start-up and shown
// modally by "About...".

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmStatus;
}

namespace kestro {

class TfrmStatus : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmStatus(QWidget* parent = nullptr);
    ~TfrmStatus() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::unique_ptr<Ui::TfrmStatus> ui;
};

// The one About window; null until the program entry created it.
extern TfrmStatus* frmStatus;

}  // namespace kestro
