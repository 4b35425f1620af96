/*
 * Gives an endurance run a private temporary directory, used as HOME and as the config home, with
 * a Kestro.ini that maps COM1 to an rvx82a path in that directory where the simulator is started.
 * The program runs in-process, and its COM selection is answered with COM1 by replacing
 * RunComSelect. StatusCounter samples a status panel every 5 ms, counts each change of its text
 * and tracks the longest gap between valid answers. The destructor releases the counter first,
 * because it points into the program's window, then the program, then the simulator. residentKiB
 * reads the process's resident memory.
 */
#include "tests/endurance/LinkRig.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "config/Configuration.h"
#include "platform/core/PortMap.h"
#include "shell/Comselect.h"
#include "shell/Main.h"
#include "shell/MainState.h"
#include "tests/support/Named.h"

namespace kestro::endurance {

using test::Named;

namespace {

int chooseCom1(TfrmComSelect& dialog) {
    // With no COM1 listed, the dialog is rejected without being touched.
    const int com1 = Named<QComboBox>(dialog, "cbComPorts")->findText("COM1");
    if (com1 < 0)
        return int(QDialog::Rejected);
    Named<QComboBox>(dialog, "cbComPorts")->setCurrentIndex(com1);
    QTest::mouseClick(Named<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    // The click is delivered at once, so the dialog's result is already set here.
    return dialog.result();
}

}  // namespace

StatusCounter::StatusCounter(QLabel* panel) : panel_(panel) {
    clock_.start();
    // Using the timer itself as the context ends the connection along with the counter.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { sample(); });
    // A text that appears and is replaced within one 5 ms interval can go uncounted.
    timer_.start(5);
}

void StatusCounter::sample() {
    // Only changes are counted, so a text that stays up for many samples is counted once, but it
    // is counted again if it comes back after another text.
    if (!panel_ || panel_->text() == last_)
        return;
    last_ = panel_->text();
    ++counts_[last_];
    if (last_ == kValid) {
        // The gap is measured before lastValidMs_ is moved to now.
        longestGapMs_ = std::max(longestGapMs_, sinceValidMs());
        lastValidMs_ = clock_.elapsed();
    }
}

LinkRig::LinkRig() {
    QDir root(dir_.path());
    root.mkpath("program");
    root.mkpath("config");
    // Anything the program writes under the home or config directories stays inside the temporary
    // directory.
    qputenv("HOME", dir_.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", root.filePath("config").toLocal8Bit());
    PortMap::clear();
    RunComSelect = chooseCom1;
}

LinkRig::~LinkRig() {
    status_.reset();
    program_.reset();
    simulator_.reset();
    RunComSelect = nullptr;
}

bool LinkRig::startSimulator(const QStringList& options) {
    // The old simulator is released before a new one is made on the same path.
    simulator_.reset();
    simulator_ =
        std::make_unique<test::SimulatorProcess>(dir_.filePath("rvx82a"), options, eventFile());
    return simulator_->started();
}

bool LinkRig::startProgram() {
    const QString programDir = QDir(dir_.path()).filePath("program");
    QFile ini(programDir + "/Kestro.ini");
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    // COM1 names the simulator's path, which startSimulator also passes to the simulator, so the
    // simulator should be started first.
    ini.write("[PORTS]\nCOM1=" + dir_.filePath("rvx82a").toUtf8() + "\n");
    ini.close();
    program_ = std::make_unique<Program>(platform_, programDir);
    status_ = std::make_unique<StatusCounter>(program_->mainWindow().sbMainPanel(2));
    // Success means the program has begun polling.
    return program_->mainWindow().tmrPoll->enabled();
}

// A line such as "VmRSS:   12345 kB" yields 12345. The function returns -1 when the file cannot be
// opened (as off Linux) or has no such line.
long residentKiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

}  // namespace kestro::endurance
