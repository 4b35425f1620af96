/*
 * Drives an AnalyzerFinder from a dialog: the buttons start, cancel, use or rescue, and the
 * finder's four callbacks report progress, each analyzer found, the end of a search and the end of
 * a rescue. found_ and the tree's top-level items are kept row for row in the same order, so
 * chosen() turns the current item's row into an entry of found_. setRunning locks the inputs while
 * the finder is not Idle, and updateChoice then allows Use only for an analyzer at kHomeBaud and
 * Rescue only for one at another rate. The destructor clears the callbacks, since each captures
 * this.
 */
#include "tools/finder/FinderWindow.h"

#include "tools/finder/FinderTiming.h"
#include "ui_FinderWindow.h"

namespace kestro {

using namespace finder;

namespace {

// Text for a rate, e.g. 19200 gives "19200 baud".
QString baudText(int baud) {
    return QString::number(baud) + " baud";
}

}  // namespace

FinderWindow::FinderWindow(Platform& platform, std::function<void(int)> useAddress, QWidget* parent)
    : QDialog(parent),
      finder_(platform),
      useAddress_(std::move(useAddress)),
      ui(std::make_unique<Ui::FinderWindow>()) {
    ui->setupUi(this);
    connect(ui->startButton, &QPushButton::clicked, this, &FinderWindow::start);
    // Cancel only asks the finder to stop; the buttons stay locked until the search-end callback
    // calls setRunning(false).
    connect(ui->cancelButton, &QPushButton::clicked, this, [this] {
        finder_.cancel();
        ui->progressLabel->setText("Cancelling after the request now out...");
    });
    connect(ui->useButton, &QPushButton::clicked, this, &FinderWindow::useChosen);
    connect(ui->rescueButton, &QPushButton::clicked, this, &FinderWindow::rescue);
    connect(ui->closeButton, &QPushButton::clicked, this, &FinderWindow::reject);
    connect(ui->foundList, &QTreeWidget::currentItemChanged, this, &FinderWindow::updateChoice);
    // A double click does what Use would, and only when Use is enabled: the finder is idle and the
    // chosen analyzer is at kHomeBaud.
    connect(ui->foundList, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (ui->useButton->isEnabled())
            useChosen();
    });
    // Each callback captures this, which is why the destructor sets them back to nullptr.
    finder_.OnProgress = [this] { showProgress(); };
    finder_.OnFound = [this](const FoundAnalyzer& analyzer) { addFound(analyzer); };
    finder_.OnSearchEnd = [this](SearchEnd end) { searchEnded(end); };
    finder_.OnRescueEnd = [this](RescueEnd end, const FoundAnalyzer& analyzer) {
        rescueEnded(end, analyzer);
    };
}

// Drops the four lambdas that hold this, so the finder keeps no callback into the window once it
// is destroyed.
FinderWindow::~FinderWindow() {
    finder_.OnProgress = nullptr;
    finder_.OnFound = nullptr;
    finder_.OnSearchEnd = nullptr;
    finder_.OnRescueEnd = nullptr;
}

// Close is connected here, and Escape also ends up in reject, so while the finder is not Idle
// neither closes the dialog.
void FinderWindow::reject() {
    if (!running())
        QDialog::reject();
}

void FinderWindow::start() {
    // The vector and the list are cleared together to keep row i of the list matched to found_[i].
    found_.clear();
    ui->foundList->clear();
    ui->resultLabel->clear();
    // The two spin boxes may be in either order: first 20 and last 5 sweep addresses 5 to 20.
    const int first = std::min(ui->firstAddress->value(), ui->lastAddress->value());
    const int last = std::max(ui->firstAddress->value(), ui->lastAddress->value());
    // One step per address per rate, in the same units as sweep->asked(): if SearchRates gives 3
    // rates and the addresses are 1 to 10, the maximum is 30.
    ui->progress->setRange(0,
                           int(SearchRates(ui->allRates->isChecked()).size()) * (last - first + 1));
    ui->progress->setValue(0);
    ui->progressLabel->setText("Waiting for the scan's request now out...");
    setRunning(true);
    // The finder may already be Idle when search returns, with searchEnded having set the result
    // text; progress is shown only if it is still running.
    finder_.search(first, last, ui->allRates->isChecked());
    if (running())
        showProgress();
}

void FinderWindow::showProgress() {
    const AddressSweep* sweep = finder_.sweep();
    // Does nothing without a sweep, outside Searching (e.g. during a rescue) or while cancelling,
    // so the "Cancelling" text set by the Cancel button is not overwritten.
    if (!sweep || finder_.state() != AnalyzerFinder::State::Searching || finder_.cancelling())
        return;
    ui->progress->setValue(sweep->asked());
    ui->progressLabel->setText(
        QString("Asking address %1 at %2...").arg(sweep->address()).arg(baudText(sweep->baud())));
}

void FinderWindow::addFound(const FoundAnalyzer& analyzer) {
    found_.push_back(analyzer);
    // Appended at the end of both found_ and the list, keeping the two indices aligned.
    auto* item = new QTreeWidgetItem(ui->foundList);
    item->setText(0, QString::number(analyzer.address));
    item->setText(1, QString::number(analyzer.baud));
    // An empty firmware string is shown as "(not readable)"; otherwise its bytes are read as
    // Latin-1.
    item->setText(2, analyzer.firmware.empty() ? QString("(not readable)")
                                               : QString::fromLatin1(analyzer.firmware.c_str()));
    // Only the first analyzer found becomes current; setting it fires currentItemChanged, which
    // runs updateChoice.
    if (!ui->foundList->currentItem())
        ui->foundList->setCurrentItem(item);
}

void FinderWindow::searchEnded(SearchEnd end) {
    setRunning(false);
    ui->progressLabel->clear();
    const int n = int(found_.size());
    switch (end) {
        case SearchEnd::Done:
            // A finished sweep fills the bar even if the last steps were counted short.
            ui->progress->setValue(ui->progress->maximum());
            // One analyzer gives "Found 1 analyzer.", three give "Found 3 analyzers."; with none,
            // the advice depends on whether all rates were tried.
            if (n > 0)
                ui->resultLabel->setText(n == 1 ? QString("Found 1 analyzer.")
                                                : QString("Found %1 analyzers.").arg(n));
            else if (ui->allRates->isChecked())
                ui->resultLabel->setText(
                    "No analyzer answered at any baud rate. Check the wiring "
                    "(A and B, the terminator) and the analyzer's power.");
            else
                ui->resultLabel->setText(
                    "No analyzer answered at 9600 baud. Try the other baud "
                    "rates as well, or check the wiring.");
            break;
        case SearchEnd::Cancelled:
            ui->resultLabel->setText("Cancelled. Polling goes on.");
            break;
        case SearchEnd::PortLost:
            ui->resultLabel->setText(
                "The port closed: is the adapter unplugged? The search stopped.");
            break;
        case SearchEnd::NoPort:
            ui->resultLabel->setText("No port is open. Choose a port first.");
            break;
    }
    updateChoice();
}

// Reached only through the Rescue button, which updateChoice enables only for a chosen analyzer at
// a rate other than kHomeBaud.
void FinderWindow::rescue() {
    const FoundAnalyzer* analyzer = chosen();
    if (!analyzer)
        return;
    ui->resultLabel->setText(
        QString("Bringing the analyzer at address %1 back from %2 to 9600 baud...")
            .arg(analyzer->address)
            .arg(baudText(analyzer->baud)));
    setRunning(true);
    // setRunning has just enabled Cancel, so it is disabled again after that call.
    ui->cancelButton->setEnabled(false);  // a rescue is a few requests long
    finder_.rescue(*analyzer);
}

void FinderWindow::rescueEnded(RescueEnd end, const FoundAnalyzer& analyzer) {
    setRunning(false);
    const QString who = QString("The analyzer at address %1").arg(analyzer.address);
    switch (end) {
        case RescueEnd::Rescued:
            // Every entry at the rescued address that is not yet at kHomeBaud is moved there, in
            // found_ and in the list row of the same index, e.g. address 5 found at both 19200 and
            // 38400 becomes two rows at kHomeBaud.
            for (size_t i = 0; i < found_.size(); ++i) {
                if (found_[i].address == analyzer.address && found_[i].baud != kHomeBaud) {
                    found_[i].baud = kHomeBaud;
                    ui->foundList->topLevelItem(int(i))->setText(1, QString::number(kHomeBaud));
                }
            }
            ui->resultLabel->setText(who + " answers at 9600 baud again.");
            break;
        case RescueEnd::NotRead:
            ui->resultLabel->setText(who + " did not give its configuration at " +
                                     baudText(analyzer.baud) + ". Nothing was written.");
            break;
        case RescueEnd::NotWritten:
            ui->resultLabel->setText(who + " did not take 9600 baud.");
            break;
        case RescueEnd::NoAnswerHome:
            ui->resultLabel->setText(
                who + " took 9600 baud but does not answer at 9600 baud. Search again.");
            break;
        case RescueEnd::PortLost:
            ui->resultLabel->setText(
                "The port closed: is the adapter unplugged? The rescue stopped.");
            break;
    }
    updateChoice();
}

// The check is repeated here because the double-click path also calls this; the address is passed
// on before accept() closes the dialog.
void FinderWindow::useChosen() {
    const FoundAnalyzer* analyzer = chosen();
    if (!analyzer || analyzer->baud != kHomeBaud)
        return;
    if (useAddress_)
        useAddress_(analyzer->address);
    accept();
}

// Start, Close and the search inputs are the inverse of Cancel; updateChoice then refreshes Use
// and Rescue for the new state.
void FinderWindow::setRunning(bool running) {
    ui->startButton->setEnabled(!running);
    ui->cancelButton->setEnabled(running);
    ui->closeButton->setEnabled(!running);
    ui->firstAddress->setEnabled(!running);
    ui->lastAddress->setEnabled(!running);
    ui->allRates->setEnabled(!running);
    updateChoice();
}

void FinderWindow::updateChoice() {
    // While the finder is busy no analyzer counts as chosen, so Use and Rescue are both off.
    const FoundAnalyzer* analyzer = running() ? nullptr : chosen();
    ui->useButton->setEnabled(analyzer && analyzer->baud == kHomeBaud);
    ui->rescueButton->setEnabled(analyzer && analyzer->baud != kHomeBaud);
}

const FoundAnalyzer* FinderWindow::chosen() const {
    // With no current item the row is -1, and a row past found_ is refused, so both give nullptr.
    const int row = ui->foundList->indexOfTopLevelItem(ui->foundList->currentItem());
    return row >= 0 && row < int(found_.size()) ? &found_[size_t(row)] : nullptr;
}

}  // namespace kestro
