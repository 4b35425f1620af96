// Start-up and shutdown of the main window: the settings file, the port
// selection at start and later, and the order of the shutdown steps.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>

#include "config/Configuration.h"
#include "modbus/DB_Modbus.h"
#include "modbus/Ports.h"
#include "shell/StatusWin.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/Named.h"

using namespace kestro;
using namespace kestro::test;

namespace {

const QString kNoPort = "No COM port defined. Program will not communicate with the unit.";
const std::vector<uint8_t> kFirstRequest = {0x01, 0x04, 0x00, 0x00, 0x00, 0x2C, 0xF1, 0xD7};

// True only when all three configuration commands are enabled together.
bool ConfigCommandsEnabled(const TfrmMain& w) {
    return Named<QAction>(w, "bbSaveConfiguration")->isEnabled() &&
           Named<QAction>(w, "bbSaveConfigurationAs")->isEnabled() &&
           Named<QMenu>(w, "siConfiguration")->menuAction()->isEnabled();
}

}  // namespace

TEST_F(ShellTest, FirstRunUsesDefaultsAndWritesTheSettingsAfterOk) {
    // Each flag starts at the opposite of what is expected, so a dialog answer that never runs
    // makes the test fail.
    bool fileBeforeOk = true, commandsDuringDialog = true, calibrationDuringDialog = true;
    start({[&](TfrmComSelect& dialog) {
        // Checks that the settings file does not exist yet while the dialog is still up.
        fileBeforeOk = QFile::exists(iniFile());
        commandsDuringDialog = ConfigCommandsEnabled(*window);
        calibrationDuringDialog = Named<QMenu>(*window, "siCalibration")->menuAction()->isEnabled();
        return PressOk()(dialog);
    }});

    EXPECT_FALSE(fileBeforeOk);
    EXPECT_FALSE(commandsDuringDialog);
    EXPECT_FALSE(calibrationDuringDialog);
    ASSERT_EQ(dialogLists.size(), 1u);
    // Checks the whole settings file written after OK: default port settings, then the default
    // configuration name and the program path.
    EXPECT_EQ(readFile(iniFile()).toStdString(),
              "[PORT]\nName=COM1\nBaud=9600\nData=8\nStop=1\nParity=None\n"
              "Interface=RS232\n\n[CONFIG]\nFileName=RVX82UNTITLED.CFG\nPath=" +
                  programPath().toStdString() + "\n");
    EXPECT_EQ(window->sbMainPanel(0)->text(), "COM1,9600,N,8,1");
    // No file name is shown for the default configuration.
    EXPECT_EQ(window->sbMainPanel(1)->text(), "");
    EXPECT_TRUE(window->tmrPoll->enabled());
    EXPECT_TRUE(ConfigSaved);
    EXPECT_FALSE(FullMode);
    EXPECT_TRUE(interaction.messages.empty());
    EXPECT_TRUE(interaction.beeps.empty());

    EXPECT_EQ(FirstRequest(), kFirstRequest);
}

TEST_F(ShellTest, HandEditedSettingsAreKeptWhileThePortOpensAtItsFixedSettings) {
    const QByteArray edited =
        "; edited by hand\n[PORT]\nName=COM7\nBaud=19200\nData=7\nStop=2\nParity=Even\n"
        "Interface=RS485\n[PORTS]\nCOM1=/dev/ttyUSB3\n[CONFIG]\nFileName=MINE.CFG\nPath=" +
        programPath().toUtf8() + "\n";
    writeIni(programDir.path(), edited);
    QString preselected;
    start({[&](TfrmComSelect& dialog) {
        preselected = Named<QComboBox>(dialog, "cbComPorts")->currentText();
        return PressOk()(dialog);
    }});

    // COM1 is preselected, not the COM7 named in the [PORT] section.
    EXPECT_EQ(preselected, "COM1");
    ASSERT_NE(platform.port, nullptr);
    const LineSettings& line = platform.port->settings();
    // The port opens at 9600 baud, 8 data bits, 1 stop bit and no parity, whatever the file says.
    // Of the edited port settings only the RS485 interface is used.
    EXPECT_EQ(line.comNumber, 1);
    EXPECT_EQ(line.baud, 9600);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_EQ(line.stopBits, 1);
    EXPECT_EQ(line.parity, Parity::None);
    EXPECT_TRUE(line.rs485Mode);
    EXPECT_EQ(window->sbMainPanel(0)->text(), "COM1,9600,N,8,1");
    EXPECT_EQ(Settings.Port.PortNumber, 1);
    // Written again after the selection, byte for byte what it was.
    EXPECT_EQ(readFile(iniFile()), edited);
    close();
    // Closing leaves the file unchanged as well.
    EXPECT_EQ(readFile(iniFile()), edited);
}

TEST_F(ShellTest, CancelAtStartWarnsOnceAndNeverPolls) {
    start({PressCancel()});

    ASSERT_EQ(interaction.beeps.size(), 1u);
    EXPECT_EQ(interaction.beeps[0], Beep::Exclamation);
    ASSERT_EQ(interaction.messages.size(), 1u);
    EXPECT_EQ(interaction.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(interaction.messages[0].text, kNoPort);
    EXPECT_EQ(interaction.messages[0].buttons, Buttons::Ok);
    EXPECT_FALSE(window->tmrPoll->enabled());
    // No settings file exists after Cancel. It is written only at close, as checked below.
    EXPECT_FALSE(QFile::exists(iniFile()));

    // Two seconds pass without any port being opened, so nothing is polled.
    platform.clock.advanceMs(2000);
    EXPECT_EQ(platform.port, nullptr);
    EXPECT_EQ(window->sbMainPanel(0)->text(), "");
    close();
    EXPECT_TRUE(QFile::exists(iniFile()));
    EXPECT_EQ(interaction.messages.size(), 1u);
}

TEST_F(ShellTest, StartedWithoutPortPollsOnceAPortIsChosenLater) {
    start({PressCancel()});
    reselect(PressOk("COM3"));

    EXPECT_TRUE(window->tmrPoll->enabled());
    EXPECT_EQ(window->sbMainPanel(0)->text(), "COM3,9600,N,8,1");
    EXPECT_EQ(FirstRequest(), kFirstRequest);
}

TEST_F(ShellTest, ListsTheMachinesPortsAndOpensTheChosenOne) {
    start({PressOk("COM12")});

    ASSERT_EQ(dialogLists.size(), 1u);
    // Ports are listed in numeric order, so COM12 comes after COM3, where a plain text sort would
    // put it before.
    EXPECT_EQ(dialogLists[0], QStringList({"COM1", "COM3", "COM12"}));
    ASSERT_NE(platform.port, nullptr);
    EXPECT_EQ(platform.port->settings().comNumber, 12);
    EXPECT_EQ(window->sbMainPanel(0)->text(), "COM12,9600,N,8,1");
    EXPECT_EQ(Settings.Port.PortNumber, 12);
    EXPECT_EQ(section(iniFile(), "PORT").value("Name"), "COM1");
}

TEST_F(ShellTest, ReselectionCancelKeepsThePortAndOkWritesTheSettingsAtOnce) {
    start({PressOk()});
    VirtualPort* first = platform.port;
    // Removing the settings file lets the test see whether a reselection writes it again.
    ASSERT_TRUE(QFile::remove(iniFile()));

    reselect(PressCancel());
    EXPECT_EQ(platform.port, first);
    EXPECT_TRUE(first->isOpen());
    EXPECT_TRUE(Ports.PortOpen);
    // Cancel writes nothing and leaves the open port as it was.
    EXPECT_FALSE(QFile::exists(iniFile()));
    EXPECT_EQ(window->sbMainPanel(0)->text(), "COM1,9600,N,8,1");
    EXPECT_TRUE(interaction.messages.empty());

    reselect(PressOk("COM3"));
    EXPECT_NE(platform.port, first);
    EXPECT_EQ(platform.port->settings().comNumber, 3);
    EXPECT_TRUE(QFile::exists(iniFile()));
    EXPECT_EQ(Settings.Port.PortNumber, 3);
    EXPECT_EQ(window->sbMainPanel(0)->text(), "COM3,9600,N,8,1");
    EXPECT_TRUE(window->tmrPoll->enabled());
    // Three lists in total: one at start and one for each reselection.
    EXPECT_EQ(dialogLists.size(), 3u);
}

// Captures the state of the program at each step of the shutdown.
class ShutdownTest : public ShellTest {
  protected:
    struct Moment {
        bool polling;
        bool portOpen;
        bool settingsWritten;
    };
    Moment now() const {
        // The port counts as open while Ports.ComPort is not null.
        return {window->tmrPoll->enabled(), Ports.ComPort != nullptr, QFile::exists(iniFile())};
    }
};

TEST_F(ShutdownTest, StopsPollingAndClosesThePortBeforeWritingSettingsBeforeTheSavePrompt) {
    // Runs once for each answer to the save prompt.
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        start({PressOk()});
        // Marks the configuration as unsaved so that closing asks about it.
        ConfigSaved = false;
        // Removing the settings file makes settingsWritten show whether shutdown itself wrote it.
        ASSERT_TRUE(QFile::remove(iniFile()));
        std::optional<Moment> atPortClose, atPrompt;
        VirtualPort& port = *platform.port;
        // Wraps the port's close callback. The original is captured by value and still called
        // after the state is recorded.
        auto closed = port.OnPortClose;
        port.OnPortClose = [&, closed] {
            atPortClose = now();
            closed();
        };
        // Records the program's state at the moment the save prompt appears.
        interaction.onMessage = [&](const ShownMessage&) { atPrompt = now(); };
        interaction.answers = {answer};
        close();

        ASSERT_TRUE(atPortClose && atPrompt);
        EXPECT_FALSE(atPortClose->polling);
        EXPECT_FALSE(atPortClose->settingsWritten);
        EXPECT_FALSE(atPrompt->polling);
        EXPECT_FALSE(atPrompt->portOpen);
        EXPECT_TRUE(atPrompt->settingsWritten);
        ASSERT_EQ(interaction.messages.size(), 1u);
        EXPECT_EQ(interaction.messages[0].text, "Current configuration not saved. Save ?");
        EXPECT_EQ(interaction.messages[0].buttons, Buttons::YesNo);
        // The configuration file exists only when the answer was Yes.
        EXPECT_EQ(QFile::exists(CurrentConfigFile()), answer == Answer::Yes);

        // Clears the window, the messages, the hook and the saved file before the next pass.
        window.reset();
        interaction.messages.clear();
        interaction.onMessage = nullptr;
        QFile::remove(CurrentConfigFile());
    }
}

TEST_F(ShellTest, ClosingWithTheConfigurationSavedAsksNothing) {
    start({PressOk()});
    close();
    EXPECT_TRUE(interaction.messages.empty());
    EXPECT_EQ(Ports.ComPort, nullptr);
    EXPECT_FALSE(window->tmrPoll->enabled());
}

TEST_F(ShellTest, LoadsTheLastConfigurationAndPollsItsSlave) {
    Settings.Path = programPath();
    Settings.FileName = "plant.cfg";
    SetDefaultConfig();
    Config.SlaveID = 17;
    ASSERT_TRUE(WriteConfigFile());
    writeIni(programDir.path(), "[CONFIG]\nFileName=plant.cfg\nPath=" + programPath().toUtf8());
    // The globals are reset so that everything seen after start comes only from the two files.
    Config = ConfigRecord();
    Settings = IniRecord();

    start({PressOk()});

    EXPECT_TRUE(ConfigCommandsEnabled(*window));
    EXPECT_FALSE(Named<QMenu>(*window, "siCalibration")->menuAction()->isEnabled());
    EXPECT_EQ(window->sbMainPanel(1)->text(), "PLANT.CFG");
    EXPECT_EQ(Named<QSpinBox>(*window, "seSlaveID")->value(), 17);
    EXPECT_TRUE(ConfigSaved);
    const std::vector<uint8_t> request = FirstRequest();
    ASSERT_FALSE(request.empty());
    // The first request byte is the slave address, 17 from the loaded configuration.
    EXPECT_EQ(request[0], 17);
}

TEST_F(ShellTest, AnInvalidLastConfigurationIsReportedAndDisablesTheCommands) {
    QFile bad(programDir.filePath("RVX82UNTITLED.CFG"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // A file whose signature does not match counts as an invalid configuration.
    bad.write("[SIGNATURE]\nSignature=something else\n");
    bad.close();

    start({PressOk()});

    ASSERT_EQ(interaction.messages.size(), 1u);
    EXPECT_EQ(interaction.messages[0].text, "RVX82UNTITLED.CFG is not a valid configuration file");
    EXPECT_FALSE(ConfigCommandsEnabled(*window));
    // Polling still starts even though the configuration is invalid.
    EXPECT_TRUE(window->tmrPoll->enabled());
}

TEST_F(ShellTest, CalibrationFollowsFullModeWhenTheCommandsAreEnabled) {
    start({PressOk()});
    for (const bool full : {false, true}) {
        FullMode = full;
        // Enabling the configuration commands also enables Calibration, but only in full mode.
        window->EnableConfigCommands();
        EXPECT_TRUE(ConfigCommandsEnabled(*window));
        EXPECT_EQ(Named<QMenu>(*window, "siCalibration")->menuAction()->isEnabled(), full);
        window->DisableConfigCommands();
        EXPECT_FALSE(ConfigCommandsEnabled(*window));
        EXPECT_FALSE(Named<QMenu>(*window, "siCalibration")->menuAction()->isEnabled());
    }
    EXPECT_TRUE(Named<QAction>(*window, "bbNewConfig")->isEnabled() &&
                Named<QAction>(*window, "bbOpenConfig")->isEnabled() &&
                Named<QAction>(*window, "bbExit")->isEnabled() &&
                Named<QAction>(*window, "bbAbout")->isEnabled());
}

TEST_F(ShellTest, SaveAboutAndExitEntriesDoTheirWork) {
    start({PressOk()});
    Settings.FileName = "saved.cfg";
    SetDefaultConfig();
    window->EnableConfigCommands();  // as a new configuration does
    Named<QAction>(*window, "bbSaveConfiguration")->trigger();
    EXPECT_TRUE(QFile::exists(programDir.filePath("saved.cfg")));
    EXPECT_TRUE(ConfigSaved);

    TfrmStatus about;
    // frmStatus points at the local about box for the About action to show.
    frmStatus = &about;
    bool shownModally = false;
    // The zero-delay timer fires once the about box's modal loop is running events. It records
    // whether the box is visible and modal, then presses OK.
    QTimer::singleShot(0, &about, [&] {
        shownModally = about.isVisible() && about.isModal();
        Named<QPushButton>(about, "btnOk")->click();
    });
    Named<QAction>(*window, "bbAbout")->trigger();
    // The pointer is cleared because the about box goes out of scope at the end of the test.
    frmStatus = nullptr;
    EXPECT_TRUE(shownModally);
    EXPECT_FALSE(about.isVisible());

    // Removing the settings file lets the test see whether Exit writes it.
    ASSERT_TRUE(QFile::remove(iniFile()));
    Named<QAction>(*window, "bbExit")->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Ports.ComPort, nullptr);
    EXPECT_TRUE(QFile::exists(iniFile()));
}
