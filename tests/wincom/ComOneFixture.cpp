/*
 * Shared setup for tests that run the program against an analyzer simulator on COM1. SetUp sets
 * the test's locale, resets the global settings, configuration, saved flag, mode and port map, and
 * points the port-selection hook at ChooseCom1. startKestro builds the program and waits for the
 * first valid status. written polls the simulator's JSON-lines event file for a write to a given
 * block. TearDown turns every message the program showed into a failure, releases status before
 * program, then clears the hook and the port map.
 */
#include "tests/wincom/ComOneFixture.h"

#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>

#include "config/Configuration.h"
#include "platform/core/PortMap.h"
#include "shell/Comselect.h"
#include "shell/MainState.h"
#include "tests/support/Named.h"
#include "tests/support/Waiting.h"

namespace kestro::test {

namespace {

// The user picks COM1 and presses OK; a list without it is a failure.
int ChooseCom1(TfrmComSelect& dialog) {
    // findText returns -1 when COM1 is not in the list.
    const int com1 = Named<QComboBox>(dialog, "cbComPorts")->findText("COM1");
    if (com1 < 0) {
        ADD_FAILURE() << "COM1 is not offered in the port selection dialog";
        // Rejecting lets the test continue to its own failure instead of waiting on a dialog.
        return int(QDialog::Rejected);
    }
    Named<QComboBox>(dialog, "cbComPorts")->setCurrentIndex(com1);
    QTest::mouseClick(Named<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    return dialog.result();
}

QList<QJsonObject> SimulatorEvents() {
    // The simulator appends one JSON object per line. A missing file yields an empty list, empty
    // lines are skipped, and a line that is not JSON becomes an empty object.
    QFile file(qEnvironmentVariable("KESTRO_SIM_EVENTS"));
    QList<QJsonObject> events;
    if (!file.open(QIODevice::ReadOnly))
        return events;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            events.append(QJsonDocument::fromJson(line).object());
    return events;
}

}  // namespace

void ComOneTest::SetUp() {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("KESTRO_SIM_EVENTS"))
        << "needs rvx82a-sim on COM1 and its event file in KESTRO_SIM_EVENTS (script/windows "
           "--test)";
    ASSERT_TRUE(temp.isValid());
    QLocale::setDefault(GetParam().locale());  // the fixture puts it back
    Settings = IniRecord();
    Config = ConfigRecord();
    ConfigSaved = false;
    FullMode = false;
    PortMap::clear();
    // Every port-selection dialog the program opens during the test is answered by ChooseCom1
    // instead of a user.
    RunComSelect = ChooseCom1;
}

void ComOneTest::TearDown() {
    for (const ShownMessage& message : interaction.messages)
        ADD_FAILURE() << "message shown: " << message.text.toStdString();
    // status watches a panel of the program's main window, so it is released before the program.
    status.reset();
    program.reset();
    RunComSelect = nullptr;
    PortMap::clear();
}

void ComOneTest::startKestro() {
    program = std::make_unique<Program>(platform, temp.path());
    status = std::make_unique<StatusWatch>(window().sbMainPanel(2));
    // Status panel 0 shows the line settings the program opened.
    ASSERT_EQ(window().sbMainPanel(0)->text(), "COM1,9600,N,8,1");
    ASSERT_TRUE(window().tmrPoll->enabled()) << "polling did not start";
    ASSERT_TRUE(status->waitFor(kValid, kFirstAnswerMs)) << status->history().toStdString();
}

// Callers take this count before an action so that written() looks only at events logged
// afterwards.
int ComOneTest::eventCount() {
    return int(SimulatorEvents().size());
}

QJsonObject ComOneTest::written(const QString& block, int since) {
    QJsonObject found;
    waitUntil(
        [&] {
            const QList<QJsonObject> events = SimulatorEvents();
            // Scanning starts at `since` and stops at the first matching write. A match not found
            // by kCommandMs yields an empty object.
            for (qsizetype i = since; i < events.size() && found.isEmpty(); ++i)
                if (events[i]["event"].toString() == "write" &&
                    events[i]["block"].toString() == block)
                    found = events[i];
            return !found.isEmpty();
        },
        kCommandMs);
    return found;
}

}  // namespace kestro::test
