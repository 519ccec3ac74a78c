#include "image_core/pixel_verdicts.h"

#include <condition_variable>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace lumvexa::image_core {

namespace {

struct Entry {
    std::optional<PixelVerdict> verdict;
    // Decodes of the version under way.
    int judging { 0 };
};

struct Verdicts {
    std::mutex mutex;
    std::condition_variable settled;
    std::map<FileVersion, Entry> entries;
    // The versions with a verdict, in the order they were told.
    std::deque<FileVersion> told;
};

Verdicts& verdicts()
{
    static Verdicts shared;
    return shared;
}

int64_t nanoseconds(timespec time)
{
    return int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Forgets the verdicts told first until KEPT_PIXEL_VERDICTS are left; an entry whose decode is under
// way stays, without its verdict. The lock is held.
void forget_oldest(Verdicts& shared)
{
    while (shared.told.size() > KEPT_PIXEL_VERDICTS) {
        auto const found = shared.entries.find(shared.told.front());
        shared.told.pop_front();
        if (found->second.judging > 0)
            found->second.verdict.reset();
        else
            shared.entries.erase(found);
    }
}

// The version of the open file `fd`; nothing when it cannot be asked.
std::optional<FileVersion> file_version(int fd)
{
    struct stat facts { };
    if (::fstat(fd, &facts) != 0)
        return std::nullopt;
    return FileVersion { uint64_t(facts.st_dev), uint64_t(facts.st_ino), int64_t(facts.st_size), nanoseconds(facts.st_mtim),
        nanoseconds(facts.st_ctim) };
}

} // namespace

PixelJudging::PixelJudging(int fd)
    : m_version(file_version(fd))
{
    if (!m_version)
        return;
    auto& shared = verdicts();
    std::lock_guard const lock(shared.mutex);
    ++shared.entries[*m_version].judging;
}

PixelJudging::~PixelJudging()
{
    if (!m_version)
        return;
    auto& shared = verdicts();
    {
        std::lock_guard const lock(shared.mutex);
        auto const found = shared.entries.find(*m_version);
        if (--found->second.judging == 0 && !found->second.verdict)
            shared.entries.erase(found);
    }
    shared.settled.notify_all();
}

void PixelJudging::tell(PixelVerdict verdict)
{
    if (!m_version)
        return;
    auto& shared = verdicts();
    {
        std::lock_guard const lock(shared.mutex);
        auto& entry = shared.entries[*m_version];
        if (!entry.verdict)
            shared.told.push_back(*m_version);
        // A decode that failed proves the damage; one that seemed to succeed beside it proves nothing.
        if (entry.verdict != PixelVerdict::Damaged)
            entry.verdict = verdict;
        forget_oldest(shared);
    }
    shared.settled.notify_all();
}

std::optional<PixelVerdict> known_verdict(int fd)
{
    auto const version = file_version(fd);
    if (!version)
        return std::nullopt;
    auto& shared = verdicts();
    std::lock_guard const lock(shared.mutex);
    auto const found = shared.entries.find(*version);
    return found == shared.entries.end() ? std::nullopt : found->second.verdict;
}

std::optional<PixelVerdict> awaited_verdict(int fd)
{
    auto const version = file_version(fd);
    if (!version)
        return std::nullopt;
    auto& shared = verdicts();
    std::unique_lock lock(shared.mutex);
    auto found = shared.entries.end();
    shared.settled.wait(lock, [&] {
        found = shared.entries.find(*version);
        return found == shared.entries.end() || found->second.verdict || found->second.judging == 0;
    });
    return found == shared.entries.end() ? std::nullopt : found->second.verdict;
}

} // namespace lumvexa::image_core
