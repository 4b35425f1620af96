/*
 * Creates a pseudo-terminal pair, keeps only the master end open and non-blocking, and remembers
 * the slave's device name. Writes and reads act on the master; read() keeps draining
 * readAvailable() until enough bytes arrive or the timeout ends. DeviceLink keeps a symlink at a
 * fixed name in dir_, pointed at a pty's slave, so a port can open the line by path.
 */
#include "tests/qtport/Pty.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/Waiting.h"

namespace kestro::test {

// The line starts out at other settings than the port's (19200, 7E2), so a
// port that does not apply its own settings shows.
Pty::Pty() {
    termios raw{};
    cfmakeraw(&raw);
    // 7 data bits, parity and two stop bits.
    raw.c_cflag = (raw.c_cflag & ~tcflag_t(CSIZE)) | CS7 | PARENB | CSTOPB;
    cfsetspeed(&raw, B19200);
    int slave = -1;
    char name[256] = {};
    // On failure master_ stays -1, which turns write and readAvailable into no-ops.
    if (openpty(&master_, &slave, name, &raw, nullptr) != 0) {
        master_ = -1;
        return;
    }
    slaveName_ = name;
    ::close(slave);
    // Non-blocking reads return -1 once nothing is waiting, which ends the loop in readAvailable
    // instead of blocking.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() {
    closeMaster();
}

void Pty::closeMaster() {
    if (master_ >= 0)
        ::close(master_);
    // Setting -1 keeps a second call, such as the destructor's, from closing the descriptor again.
    master_ = -1;
}

void Pty::write(const std::vector<uint8_t>& bytes) {
    if (master_ >= 0 && !bytes.empty())
        (void)::write(master_, bytes.data(), bytes.size());
}

std::vector<uint8_t> Pty::readAvailable() {
    std::vector<uint8_t> bytes;
    uint8_t chunk[256];
    ssize_t n;
    while (master_ >= 0 && (n = ::read(master_, chunk, sizeof chunk)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes;
}

// Can return more than count bytes, or fewer if the timeout passes first.
std::vector<uint8_t> Pty::read(size_t count, int timeoutMs) {
    std::vector<uint8_t> bytes;
    waitUntil(
        [&] {
            const auto more = readAvailable();
            bytes.insert(bytes.end(), more.begin(), more.end());
            return bytes.size() >= count;
        },
        timeoutMs);
    return bytes;
}

DeviceLink::DeviceLink() : path_(dir_.filePath("ttyKestro").toStdString()) {}

void DeviceLink::pointTo(const Pty& pty) {
    // An existing path makes symlink fail, so any old link is removed first.
    std::remove(path_.c_str());
    (void)::symlink(pty.slaveName().c_str(), path_.c_str());
}

void DeviceLink::remove() {
    std::remove(path_.c_str());
}

}  // namespace kestro::test
