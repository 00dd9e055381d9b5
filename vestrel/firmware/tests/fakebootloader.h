// Test support: a flash memory behind a bootloader whose answers the test scripts.
#pragma once

#include "firmware/flasher.h"

#include <QMap>
#include <QStringList>
#include <utility>

namespace vestrel::testing {

class FakeBootloader : public vestrel::firmware::BootloaderLink {
public:
    QMap<unsigned int, char> memory;
    QList<int> erases;
    int eraseFailures = 0; // the first n erase calls fail
    QList<unsigned int> writeFailsAt; // writes at these addresses always fail
    bool corruptRead = false;
    bool readFails = false; // no read-back ever answers
    int answeredReads = -1; // reads answered before the bootloader falls silent (-1: all)
    // Each read at this address needs a retry and brings other bytes (-1: none).
    qint64 unsettledAt = -1;
    int unanswered = 0; // tries not yet taken by takeUnansweredTries
    int writes = 0, reads = 0;
    // Every call in order: "erase 0", "write 0x4000 16", "read 0x4000 32".
    QStringList calls;

    bool eraseSector(int sector) override
    {
        erases << sector;
        calls << QStringLiteral("erase %1").arg(sector);
        return eraseFailures-- <= 0;
    }
    bool write(unsigned int address, const QByteArray& data) override
    {
        ++writes;
        calls << QStringLiteral("write 0x%1 %2").arg(address, 0, 16).arg(data.size());
        if (writeFailsAt.contains(address))
            return false;
        for (int i = 0; i < data.size(); ++i)
            memory[address + i] = data[i];
        return true;
    }
    bool read(unsigned int address, int count, unsigned char* buffer) override
    {
        ++reads;
        calls << QStringLiteral("read 0x%1 %2").arg(address, 0, 16).arg(count);
        if (readFails || answeredReads == 0)
            return false;
        if (answeredReads > 0)
            --answeredReads;
        const bool unsettled = address == unsettledAt;
        unanswered += unsettled ? 1 : 0;
        for (int i = 0; i < count; ++i)
            buffer[i] = uchar(memory.value(address + i, char(0xFF))) ^ (corruptRead ? 1 : 0)
                        ^ (unsettled ? uchar(reads) : 0);
        return true;
    }
    int takeUnansweredTries() override { return std::exchange(unanswered, 0); }
};

} // namespace vestrel::testing
