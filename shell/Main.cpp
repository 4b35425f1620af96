/*
 * Builds the main window, with its timers, readings and tools. Start-up runs once, on the first
 * non-spontaneous show: settings, the configuration file, the Host link and communications.
 * Shutdown runs once, on close. The destructor still gives the port back if no close happened,
 * then clears Host and ConfigView so other units no longer reach this window.
 */
#include "shell/Main.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QShowEvent>

#include "config/Configuration.h"
#include "device/LiveReadings.h"
#include "device/ReadingsSource.h"
#include "modbus/Driver_Modbus.h"
#include "modbus/Ports.h"
#include "platform/Lamp.h"
#include "platform/LocalClock.h"
#include "platform/Regional.h"
#include "platform/UserInteraction.h"
#include "shell/Comselect.h"
#include "shell/WindowPlacement.h"
#include "tools/recorder/RecordingControl.h"
#include "tools/report/ReportControl.h"
#include "tools/traffic/TrafficWindow.h"
#include "tools/trend/TrendWindow.h"
#include "tools/wiring/WiringWindow.h"
#include "ui_Main.h"

namespace kestro {

// traffic_ is given the platform's current time as its start.
TfrmMain::TfrmMain(Platform& platform, const QString& programFolder)
    : platform_(platform),
      programFolder_(programFolder),
      traffic_(platform.nowUs()),
      ui(std::make_unique<Ui::TfrmMain>()) {
    // setupUi runs first so that the widgets exist for the setup steps after it.
    ui->setupUi(this);
    setupWindow();
    setupStatusBar();
    setupConfigView();
    setupTimers();
    ConnectCommands();
    setupReadings();
    setupTools();
}

// The window's indicators are the first listener of its readings.
void TfrmMain::setupReadings() {
    LiveReadings& live = InstallLiveReadings(this);
    readings_.subscribe(live);
    // swapWords is asked on every decode, so a change in live readings takes effect on the next
    // refresh.
    ConnectReadingsFeed(
        readings_, [&live] { return live.swapWords(); }, CurrentTimeStamp);
}

TfrmMain::~TfrmMain() {
    // This does nothing if FormClose already stopped communications.
    releaseCommunications();
    // Nothing of this window may be reached from the other units any more.
    Host = LinkHost();
    ConfigView = ConfigurationView();
}

void TfrmMain::setupWindow() {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(474, 481);
}

void TfrmMain::setupTimers() {
    Timer1 = platform_.createTimer();
    Timer1->setInterval(1000);
    Timer1->OnTimer = [this] { Timer1Timer(); };
    Timer1->setEnabled(true);

    // The poll timer is left disabled; Host.enablePollTimer or a later port choice starts it.
    tmrPoll = platform_.createTimer();
    tmrPoll->setInterval(100);
    tmrPoll->OnTimer = PollTick;
}

void TfrmMain::Timer1Timer() {
    const QDateTime now = QDateTime::currentDateTime();
    ui->edComputerDate->setText(ShortDateText(now));
    ui->edComputerTime->setText(LongTimeText(now));
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The base runs first. Spontaneous shows, such as a restore from minimized, and any later
    // shows skip start-up, so FormShow runs once.
    if (shown_ || event->spontaneous())
        return;
    shown_ = true;
    CentreOnScreen(*this);
    FormShow();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

void TfrmMain::FormShow() {
    // The freshly read state counts as saved, so closing without changes does not prompt.
    ConfigSaved = true;
    ReadSettings();
    // A file that fails to load counts as one that could not be loaded: with
    // the commands off, nothing can save an empty record over it.
    if (CheckConfigFile(CurrentConfigFile()) != kConfigValid || !ReadConfigFile())
        DisableConfigCommands();
    // Full mode is reset on each start-up, which disables the Calibration menu until the chord is
    // given.
    ui->siCalibration->menuAction()->setEnabled(false);
    FullMode = false;
    ConnectHost();
    // Set before StartCommunications, so that FormClose and releaseCommunications know there is
    // something to stop.
    communicating_ = true;
    StartCommunications();
}

void TfrmMain::FormClose() {
    // Closing before the first show, or closing twice, does nothing.
    if (!shown_ || closed_)
        return;
    closed_ = true;
    if (communicating_) {
        StopCommunications();
        communicating_ = false;
    }
    WriteSettings();
    // The save prompt comes after communications stop and settings are written.
    if (!ConfigSaved &&
        Interaction().message(MessageKind::Confirmation, "Current configuration not saved. Save ?",
                              Buttons::YesNo) == Answer::Yes)
        SaveConfig();
}

void TfrmMain::ConnectHost() {
    Host.platform = &platform_;
    Host.status = this;
    // Each callback captures this, which is why the destructor resets Host.
    Host.slaveIdValue = [this] { return ui->seSlaveID->value(); };
    Host.selectPort = [this] { return SelectPort(); };
    Host.enablePollTimer = [this](bool on) { tmrPoll->setEnabled(on); };
    Host.reportNoPort = [this] { reportNoPort(); };
    Host.frameObserver = &frames_;
}

void TfrmMain::reportNoPort() {
    Interaction().beep(Beep::Exclamation);
    Interaction().message(MessageKind::Information,
                          "No COM port defined. Program will not communicate with the unit.",
                          Buttons::Ok);
}

// A window that goes without being closed (the program quits, a test ends)
// still gives its port back.
void TfrmMain::releaseCommunications() {
    if (!communicating_)
        return;
    communicating_ = false;
    tmrPoll->setEnabled(false);
    Host.status = nullptr;
    ClosePort();
}

bool TfrmMain::SelectPort() {
    // Starts from the saved port; SelectComPort changes it only on OK.
    int portNumber = Settings.Port.PortNumber;
    if (SelectComPort(portNumber) != kPortSelected)
        return false;
    // The port is opened before the new number is stored and written to the settings file.
    OpenPort(uint16_t(portNumber));
    Settings.Port.PortNumber = portNumber;
    WriteSettings();
    return true;
}

void TfrmMain::sbMainPanels0DblClick() {
    // A run that started without a port polls from the first port chosen
    // later on; otherwise the device commands would wait for answers that
    // never come.
    if (SelectPort() && communicating_ && !tmrPoll->enabled())
        tmrPoll->setEnabled(true);
}

void TfrmMain::DisableConfigCommands() {
    ui->bbSaveConfiguration->setEnabled(false);
    ui->bbSaveConfigurationAs->setEnabled(false);
    ui->siConfiguration->menuAction()->setEnabled(false);
    ui->siCalibration->menuAction()->setEnabled(false);
}

void TfrmMain::EnableConfigCommands() {
    ui->bbSaveConfiguration->setEnabled(true);
    ui->bbSaveConfigurationAs->setEnabled(true);
    ui->siConfiguration->menuAction()->setEnabled(true);
    // The Calibration menu comes back only in full mode.
    ui->siCalibration->menuAction()->setEnabled(FullMode);
}

}  // namespace kestro
