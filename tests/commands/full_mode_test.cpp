// Full mode: the chord in the Slave ID field that opens the Calibration
// menu, and the calibration dialog behind it.
#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QSpinBox>
#include <QTest>

#include "shell/EventHook.h"
#include "tests/commands/CommandsFixture.h"
#include "tests/support/Named.h"

namespace kestro::test {
namespace {

// Each test starts with nothing loaded, the window active and the focus in the Slave ID field,
// where the chord is sent.
class FullModeTest : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        startProgram();  // nothing loaded: full mode does not need a configuration
        activate();
        Named<QSpinBox>(*window, "seSlaveID")->setFocus();
    }
    // Alt+F11 is the chord; passing other modifiers lets tests send near misses.
    void chord(Qt::KeyboardModifiers modifiers = Qt::AltModifier) {
        QTest::keyClick(Named<QSpinBox>(*window, "seSlaveID"), Qt::Key_F11, modifiers);
    }
    bool calibrationEnabled() const {
        return Named<QMenu>(*window, "siCalibration")->menuAction()->isEnabled();
    }
    // A key the field does not consume goes on to the field's group.
    int keysPassedOn() {
        // The hook is installed on the first call only; later calls just return the count, so a
        // test calls this before the chord to start counting.
        if (!watching_) {
            watching_ = true;
            // Counts the F11 presses that reach the group around the field; returning false lets
            // the group still handle the event.
            EventHook::Install(*Named<QGroupBox>(*window, "gbSlaveId"), [this](QEvent& event) {
                passedOn_ += event.type() == QEvent::KeyPress &&
                             static_cast<QKeyEvent&>(event).key() == Qt::Key_F11;
                return false;
            });
        }
        return passedOn_;
    }

  private:
    bool watching_ = false;
    int passedOn_ = 0;
};

TEST_F(FullModeTest, TheChordAsksOnceAndYesOpensTheCalibrationMenu) {
    ASSERT_FALSE(calibrationEnabled());
    interaction.answers = {Answer::Yes};
    // Installs the hook before the chord so the count starts at zero.
    keysPassedOn();

    chord();

    EXPECT_EQ(interaction.beeps, std::vector<Beep>({Beep::Exclamation}));
    ASSERT_EQ(interaction.messages.size(), 1u);
    EXPECT_EQ(interaction.messages[0].text, "Do you want to switch to full mode.");
    EXPECT_EQ(interaction.messages[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(interaction.messages[0].buttons, Buttons::YesNo);
    EXPECT_EQ(window->windowTitle(), "Kestro V2.21 (full)");
    EXPECT_TRUE(calibrationEnabled());
    EXPECT_TRUE(FullMode);
    EXPECT_FALSE(Named<QMenu>(*window, "siConfiguration")->menuAction()->isEnabled());
    // Zero shows the field consumed the chord instead of passing it on to the group.
    EXPECT_EQ(keysPassedOn(), 0);

    // In full mode a second chord neither beeps nor asks, and the title stays the same.
    chord();
    EXPECT_EQ(interaction.beeps.size(), 1u);
    EXPECT_EQ(interaction.messages.size(), 1u);
    EXPECT_EQ(window->windowTitle(), "Kestro V2.21 (full)");

    // whileShown reports that triggering Edit Calibration shows cal.
    EXPECT_TRUE(whileShown(*Named<QAction>(*window, "bbEditCalibration"), *cal, [] {}));
}

TEST_F(FullModeTest, NoLeavesNormalModeAndTheChordAsksAgain) {
    interaction.answers = {Answer::No, Answer::No};
    keysPassedOn();
    chord();
    chord();
    // After each No the field does not consume the chord, so both presses reach the group.
    EXPECT_EQ(keysPassedOn(), 2);
    EXPECT_EQ(interaction.messages.size(), 2u);
    EXPECT_EQ(interaction.beeps.size(), 2u);
    EXPECT_EQ(window->windowTitle(), "Kestro V2.21");
    EXPECT_FALSE(calibrationEnabled());
    EXPECT_FALSE(FullMode);
}

TEST_F(FullModeTest, AnyOtherKeyOrModifierDoesNothing) {
    // Near misses: Alt with an extra modifier, F11 without Alt or with Control alone, and Alt with
    // another function key.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_F11, Qt::AltModifier | Qt::ControlModifier},
        {Qt::Key_F11, Qt::AltModifier | Qt::ShiftModifier},
        {Qt::Key_F11, Qt::AltModifier | Qt::MetaModifier},
        {Qt::Key_F11, Qt::NoModifier},
        {Qt::Key_F11, Qt::ControlModifier},
        {Qt::Key_F10, Qt::AltModifier},
    };
    for (const auto& [key, modifiers] : keys)
        QTest::keyClick(Named<QSpinBox>(*window, "seSlaveID"), key, modifiers);
    EXPECT_TRUE(interaction.messages.empty());
    EXPECT_TRUE(interaction.beeps.empty());
    EXPECT_FALSE(calibrationEnabled());
    EXPECT_EQ(window->windowTitle(), "Kestro V2.21");
}

TEST_F(FullModeTest, TheChordWithAMouseButtonHeldDoesNothing) {
    // The chord sent while the left button is held down must bring no question and no Calibration
    // menu.
    QTest::mousePress(Named<QSpinBox>(*window, "seSlaveID"), Qt::LeftButton);
    chord();
    QTest::mouseRelease(Named<QSpinBox>(*window, "seSlaveID"), Qt::LeftButton);
    EXPECT_TRUE(interaction.messages.empty());
    EXPECT_FALSE(calibrationEnabled());
}

TEST_F(FullModeTest, EnabledCommandsKeepTheCalibrationMenuInFullMode) {
    interaction.answers = {Answer::Yes};
    chord();
    // New in full mode turns on the Configuration menu while the Calibration menu stays enabled.
    Named<QAction>(*window, "bbNewConfig")->trigger();
    EXPECT_TRUE(calibrationEnabled());
    EXPECT_TRUE(Named<QMenu>(*window, "siConfiguration")->menuAction()->isEnabled());
}

}  // namespace
}  // namespace kestro::test
