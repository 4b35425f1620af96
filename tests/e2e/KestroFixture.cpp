/*
 * Sets up and tears down each end-to-end test. SetUp makes a temporary root with work, program and
 * config folders, points HOME and XDG_CONFIG_HOME into it, resets the shared globals, and makes
 * the port selection dialog answer COM1. startSimulator starts the simulator on link().
 * startKestro then writes a Kestro.ini that maps COM1 to a device, starts the program and watches
 * its third status panel. TearDown fails the test on any message or beep still left in
 * interaction, then releases the watch, program and simulator in that order.
 */
#include "tests/e2e/KestroFixture.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "config/Configuration.h"
#include "platform/core/PortMap.h"
#include "shell/Comselect.h"
#include "shell/MainState.h"
#include "tests/support/Named.h"

namespace kestro::test {

namespace {

// The user picks COM1 and presses OK; any other list is a failure.
int ChooseCom1(TfrmComSelect& dialog) {
    // findText gives -1 when COM1 is missing; the test then fails and returns Rejected instead of
    // selecting an invalid index.
    const int com1 = Named<QComboBox>(dialog, "cbComPorts")->findText("COM1");
    if (com1 < 0) {
        ADD_FAILURE() << "COM1 is not offered in the port selection dialog";
        return int(QDialog::Rejected);
    }
    Named<QComboBox>(dialog, "cbComPorts")->setCurrentIndex(com1);
    QTest::mouseClick(Named<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    // The result set by the OK click goes back to whoever called RunComSelect.
    return dialog.result();
}

}  // namespace

void KestroTest::SetUp() {
    ASSERT_TRUE(temp.isValid());
    QDir root(temp.path());
    ASSERT_TRUE(root.mkpath("work") && root.mkpath("program") && root.mkpath("config"));
    workDir = QDir(root.filePath("work"));
    programDir = QDir(root.filePath("program"));
    // Both variables point into the temporary root, so per-user files looked up through them stay
    // out of the real home.
    home_.emplace("HOME", temp.path().toLocal8Bit());
    xdgConfig_.emplace("XDG_CONFIG_HOME", root.filePath("config").toLocal8Bit());

    Settings = IniRecord();
    Config = ConfigRecord();
    ConfigSaved = false;
    FullMode = false;
    PortMap::clear();
    // From here on, every port selection the program asks for is answered by ChooseCom1.
    RunComSelect = ChooseCom1;
}

void KestroTest::TearDown() {
    // Nothing here asks the user anything or warns.
    for (const ShownMessage& message : interaction.messages)
        ADD_FAILURE() << "message shown: " << message.text.toStdString();
    EXPECT_TRUE(interaction.beeps.empty());
    // The watch reads a panel of the program's window, so it is released before the program.
    status.reset();
    program.reset();
    simulator.reset();
    // Cleared so that no later test gets this fixture's answer to port selection.
    RunComSelect = nullptr;
    PortMap::clear();
}

void KestroTest::startSimulator(const QStringList& options) {
    // Reset first, so the old simulator is gone before a new one opens the same link.
    simulator.reset();
    simulator = std::make_unique<SimulatorProcess>(
        link(), QStringList{"--freeze", "--clock", kClock} + options);
    ASSERT_TRUE(simulator->started()) << "rvx82a-sim did not start on " << link().toStdString();
}

void KestroTest::startKestro(const QString& device) {
    QFile ini(programDir.filePath("Kestro.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Maps COM1 to the given device; ChooseCom1 picks COM1, so the program talks to that device.
    ini.write("[PORTS]\nCOM1=" + device.toUtf8() + "\n");
    ini.close();
    program = std::make_unique<Program>(platform, programDir.path());
    status = std::make_unique<StatusWatch>(window().sbMainPanel(2));
    // The first panel shows the port settings the program opened.
    ASSERT_EQ(window().sbMainPanel(0)->text(), "COM1,9600,N,8,1");
    ASSERT_TRUE(window().tmrPoll->enabled()) << "polling did not start";
}

}  // namespace kestro::test
