/*
 * Turns one decoded controller frame at a time into an answer frame, working on a byte array for
 * the flash and a sparse map for all other addresses. The command switch changes that memory and
 * updates four progress flags, from which the verdict on a complete image is computed. A program
 * image counts only when both program sectors are erased first and written afterwards, because
 * erasing either one discards the record of earlier writes. Notes and the dirty flag pile up until
 * the caller takes them.
 */
#include "bootloader.h"

#include <cstdio>
#include <utility>

namespace stovesim {

namespace {
std::string hex(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%06X", v);
    return buf;
}
const char kVersion[] = "BOOT 2.04";
} // namespace

std::optional<AnswerArgument> answerArgumentFromName(const std::string &name)
{
    if (name == "echo")
        return AnswerArgument::Echo;
    if (name == "zero")
        return AnswerArgument::Zero;
    if (name == "junk")
        return AnswerArgument::Junk;
    return std::nullopt;
}

const std::vector<Sector> &Bootloader::sectors()
{
    static const std::vector<Sector> s{{10, 0x002000, 0x003000}, {11, 0x003000, 0x004000},
        {0, 0x004000, 0x010000}, {1, 0x010000, 0x020000}};
    return s;
}

Bootloader::Bootloader(int eraseMs, AnswerArgument answerArgument)
    : eraseMs_(eraseMs), answerArgument_(answerArgument), flash_(kFlashEnd - kFlashBase, 0xFF)
{
    // The program sectors hold an older program until they are erased.
    for (std::uint32_t a = 0x004000; a < kFlashEnd; ++a)
        flash_[a - kFlashBase] = static_cast<std::uint8_t>((a * 7 + (a >> 8)) ^ 0x3C);
}

std::uint8_t Bootloader::read(std::uint32_t address) const
{
    if (address >= kFlashBase && address < kFlashEnd)
        return flash_[address - kFlashBase];
    const auto it = ram_.find(address);
    return it == ram_.end() ? 0 : it->second;
}

bool Bootloader::imageComplete() const { return erased0_ && erased1_ && written_ && !writeFault_; }

// Only the progress flags are reset; flash and RAM contents stay, so both program sectors must be
// erased again before an image can count.
void Bootloader::restart() { erased0_ = erased1_ = written_ = writeFault_ = false; }

bool Bootloader::takeDirty() { return std::exchange(dirty_, false); }

std::vector<std::string> Bootloader::takeNotes() { return std::exchange(notes_, {}); }

Bytes Bootloader::answerFrame(const Frame &request, std::uint8_t length, const Bytes *data)
{
    std::uint32_t argument = request.argument;
    if (answerArgument_ == AnswerArgument::Zero) {
        argument = 0;
    } else if (answerArgument_ == AnswerArgument::Junk) {
        junkSeed_ = junkSeed_ * 1664525u + 1013904223u;
        // Never the request's own bytes: a match by chance would be an echo.
        argument = junkSeed_ == request.argument ? ~junkSeed_ : junkSeed_;
    }
    return encodeFrame(kAddress, request.command, length, argument, data);
}

std::optional<Bootloader::Answer> Bootloader::handle(const Frame &rq)
{
    if (rq.address != kAddress)
        return std::nullopt;
    const auto ack = [&] { return Answer{answerFrame(rq, rq.length)}; };
    switch (rq.command) {
    case cmd::ReadMemory: {
        // A read delivers what was asked, at most 127 bytes.
        Bytes data;
        // The answer's length field carries this capped count, not the requested one: a request
        // for 200 bytes is answered with length 127.
        const unsigned count = rq.length > 127 ? 127u : rq.length;
        for (unsigned i = 0; i < count; ++i)
            data.push_back(read(rq.argument + i));
        return Answer{answerFrame(rq, static_cast<std::uint8_t>(count), &data)};
    }
    case cmd::WriteMemory:
        for (size_t i = 0; i < rq.data.size(); ++i) {
            const std::uint32_t a = rq.argument + static_cast<std::uint32_t>(i);
            // Bytes aimed at flash are dropped one by one, yet the whole request is still
            // acknowledged.
            if (a >= kFlashBase && a < kFlashEnd)
                continue; // flash changes only through flash writes
            ram_[a] = rq.data[i];
        }
        return ack();
    case cmd::WriteFlash: {
        const std::uint32_t end = rq.argument + static_cast<std::uint32_t>(rq.data.size());
        if (rq.argument < kFlashBase || end > kFlashEnd) {
            notes_.push_back("flash write outside the flash at " + hex(rq.argument) + ", refused");
            return std::nullopt;
        }
        bool overwritten = false;
        for (size_t i = 0; i < rq.data.size(); ++i) {
            std::uint8_t &cell = flash_[rq.argument - kFlashBase + i];
            // A fault means the data needs a 1 where the cell already holds 0. Writing 0x0F over
            // 0x3C leaves 0x0C, which differs from 0x0F; the cleared bits are stored all the same.
            if ((cell & rq.data[i]) != rq.data[i])
                overwritten = true;
            cell &= rq.data[i];
        }
        if (overwritten) {
            writeFault_ = true;
            notes_.push_back("flash write over unerased bytes at " + hex(rq.argument));
        }
        ++flashWrites_;
        // A write counts towards the image if it touches a program sector at all; one ending
        // exactly at 0x004000 lies wholly in the data area and does not.
        if (rq.argument < 0x020000 && end > 0x004000)
            written_ = true;
        dirty_ = true;
        return ack();
    }
    case cmd::EraseSector: {
        if (rq.length != 2 || rq.data.size() != 2)
            return std::nullopt;
        for (const Sector &s : sectors()) {
            // The sector number is the second data byte; the first is not looked at.
            if (s.number != rq.data[1])
                continue;
            std::fill(flash_.begin() + (s.start - kFlashBase), flash_.begin() + (s.end - kFlashBase), 0xFF);
            if (s.number == 0)
                erased0_ = true;
            if (s.number == 1)
                erased1_ = true;
            // Only program sectors reset these flags, so erasing sector 10 or 11 leaves an image's
            // progress and any recorded write fault as they were.
            if (s.number <= 1) {
                written_ = false;
                writeFault_ = false;
            }
            dirty_ = true;
            notes_.push_back("erased sector " + std::to_string(s.number));
            Answer a = ack();
            // Nothing waits here: the flash is already erased, and the delay is handed to the
            // caller with the answer.
            a.delayMs = eraseMs_;
            return a;
        }
        notes_.push_back("no sector " + std::to_string(rq.data[1]) + ", erase refused");
        return std::nullopt;
    }
    case cmd::Version: {
        // The size less one leaves out the terminating zero, so nine characters are sent.
        const Bytes text(kVersion, kVersion + sizeof kVersion - 1);
        return Answer{answerFrame(rq, static_cast<std::uint8_t>(text.size()), &text)};
    }
    case cmd::FunctionAddress: {
        // The bootloader offers no functions: every address is 0.
        const Bytes zeros(8, 0);
        return Answer{answerFrame(rq, 8, &zeros)};
    }
    case cmd::StoreFile:
    case cmd::RegisterFile:
    case cmd::AnnounceRead:
    case cmd::AnnounceWrite: return ack();
    default:
        notes_.push_back("unknown command " + std::to_string(rq.command) + ", not answered");
        return std::nullopt;
    }
}

} // namespace stovesim
