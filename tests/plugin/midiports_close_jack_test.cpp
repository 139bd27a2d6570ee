// A client of ours closed while its listener takes in the word of another client gone. The JACK
// library cancels the listener of a client it closes; cancelled while it holds the lock of the
// process's table of clients, it leaves that close, and every one after it, waiting for good.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kit/plugin/IMidiJack.h"
#include "kit/plugin/IMidiPorts.h"

namespace
{

// While armed, the first small unmapping one of these threads makes (a listener letting go of
// the semaphore of a client gone, under the library's lock) takes kSlowMs: a loaded machine.
const int kSlowMs = 300;
std::atomic<bool> gArmed{false};
std::mutex gSlowLock;
std::set<pid_t> gSlowThreads;  // under gSlowLock
std::atomic<pid_t> gSlowed{0}; // the thread slowed
std::mutex gEventsLock;
std::vector<std::string> gEvents; // in the order they happened

void Note(const std::string& event)
{
    std::lock_guard<std::mutex> hold(gEventsLock);
    gEvents.push_back(event);
}

std::set<pid_t> Threads()
{
    std::set<pid_t> tids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') tids.insert(pid_t(std::atoi(entry->d_name)));
        closedir(dir);
    }
    return tids;
}

std::set<pid_t> Minus(const std::set<pid_t>& a, const std::set<pid_t>& b)
{
    std::set<pid_t> left;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(left, left.end()));
    return left;
}

} // namespace

// Seen before the C library's by every library of the process.
extern "C" int munmap(void* address, size_t length)
{
    using Unmap = int (*)(void*, size_t);
    static std::atomic<Unmap> real{nullptr};
    static thread_local bool finding = false;
    if (gArmed && length < 4096) {
        const pid_t self = pid_t(syscall(SYS_gettid));
        bool ours;
        {
            std::lock_guard<std::mutex> hold(gSlowLock);
            ours = gSlowThreads.count(self) > 0;
        }
        pid_t none = 0;
        if (ours && gSlowed.compare_exchange_strong(none, self)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kSlowMs));
            Note("listener done");
        }
    }
    Unmap unmap = real.load();
    if (!unmap) {
        if (finding) return int(syscall(SYS_munmap, address, length));
        finding = true;
        unmap = reinterpret_cast<Unmap>(dlsym(RTLD_NEXT, "munmap"));
        finding = false;
        real = unmap;
    }
    return unmap(address, length);
}

TEST(MidiPortsCloseJack, AClientWhoseListenerTakesInAnotherGoneClosesOnceItHasAndNothingHangs)
{
    IJackThreadsStartBeforeTheLibraryWaits();
    ASSERT_TRUE(IJackServerListening());
    const struct {
        const char* path;
        bool library;
    } rows[] = {{"jack", false}, {"rtjack", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // Two clients of ours, each with the threads the library made for it.
        std::unique_ptr<IMidiClient> clients[2];
        std::set<pid_t> threadsOf[2];
        for (int i = 0; i < 2; ++i) {
            const std::set<pid_t> before = Threads();
            const std::string name = "qor-closing-" + std::to_string(getpid()) + "-" + row.path + std::to_string(i);
            clients[i].reset(row.library ? IMakeRtMidiClient(RtMidi::UNIX_JACK, i == 0, name.c_str())
                                         : IMakeJackMidiClient(i == 0, name.c_str()));
            ASSERT_NE(clients[i], nullptr);
            threadsOf[i] = Minus(Threads(), before);
        }
        {
            std::lock_guard<std::mutex> hold(gSlowLock);
            gSlowThreads = threadsOf[0];
            gSlowThreads.insert(threadsOf[1].begin(), threadsOf[1].end());
        }
        gSlowed = 0;
        {
            std::lock_guard<std::mutex> hold(gEventsLock);
            gEvents.clear();
        }
        gArmed = true;
        // Another program's client comes and goes: one listener of ours takes in its going.
        ASSERT_EQ(std::system("jack_lsp >/dev/null 2>&1"), 0);
        for (int waited = 0; waited < 5000 && !gSlowed; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const pid_t slowed = gSlowed;
        ASSERT_NE(slowed, 0) << "no listener of ours took in the other client's going";
        // The client whose listener is at it closes first.
        const int first = threadsOf[0].count(slowed) ? 0 : 1;
        ASSERT_TRUE(threadsOf[first].count(slowed));
        std::atomic<bool> closed{false};
        std::thread closer([&] {
            clients[first].reset();
            Note("closed");
            clients[1 - first].reset();
            closed = true;
        });
        for (int waited = 0; waited < 10000 && !closed; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!closed) {
            // The closer waits for good on a lock no thread will give back: no later test could run.
            ADD_FAILURE() << "the closes did not end";
            std::fflush(stdout);
            std::_Exit(1);
        }
        closer.join();
        gArmed = false;
        std::lock_guard<std::mutex> hold(gEventsLock);
        EXPECT_EQ(gEvents, (std::vector<std::string>{"listener done", "closed"}))
            << "the close did not wait for its listener";
    }
}
