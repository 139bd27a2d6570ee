// A client of ours closed while its listener takes in the word of another client gone. The JACK
// library cancels the listener of a client it closes; cancelled while it holds the lock of the
// process's table of clients, it leaves that close, and every one after it, waiting for good.
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// While armed, the next thread the JACK library makes from the test's thread reads an end of file
// at its second read: a client's listener whose socket the server closed as it gave up on the
// client during its open.
std::atomic<bool> gCutNextListener{false};
thread_local int tReadsBeforeCut = -1; // -1: not the cut listener

struct Cut {
    void* (*run)(void*);
    void* arg;
};

void* StartCut(void* p)
{
    Cut* cut = static_cast<Cut*>(p);
    void* (*const run)(void*) = cut->run;
    void* const arg = cut->arg;
    delete cut;
    tReadsBeforeCut = 1;
    return run(arg);
}

template <class F> F RealOf(const char* name, std::atomic<F>& real)
{
    F found = real.load();
    if (!found) {
        found = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
        real = found;
    }
    return found;
}

// Seen before the C library's by every library of the process.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*run)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static std::atomic<Create> real{nullptr};
    if (gCutNextListener.exchange(false))
        return RealOf("pthread_create", real)(thread, attr, StartCut, new Cut{run, arg});
    return RealOf("pthread_create", real)(thread, attr, run, arg);
}

extern "C" ssize_t read(int fd, void* buffer, size_t size)
{
    using Read = ssize_t (*)(int, void*, size_t);
    static std::atomic<Read> real{nullptr};
    if (tReadsBeforeCut == 0) return 0;
    if (tReadsBeforeCut > 0) --tReadsBeforeCut;
    return RealOf("read", real)(fd, buffer, size);
}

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

// The server gives up on a client of ours as it opens and closes its socket: that open fails, and
// no later open takes the server for gone and frees the other clients of the process with it.
TEST(MidiPortsCloseJack, AClientTheServerGivesUpOnAsItOpensTakesNoOtherClientWithIt)
{
    IJackThreadsStartBeforeTheLibraryWaits();
    ASSERT_TRUE(IJackServerListening());
    for (const bool library : {false, true}) {
        SCOPED_TRACE(library ? "rtjack" : "jack");
        const std::string standing = "qor-standing-" + std::to_string(getpid()) + (library ? "-rtjack" : "-jack");
        jack_client_t* stays = IJackOpenClient(standing.c_str());
        ASSERT_NE(stays, nullptr);
        gCutNextListener = true;
        // Opened again as the first open fails: by the port layer, or by the library as it is asked.
        const std::string name = "qor-given-up-" + std::to_string(getpid()) + (library ? "-rtjack" : "-jack");
        std::unique_ptr<IMidiClient> next(library ? IMakeRtMidiClient(RtMidi::UNIX_JACK, false, name.c_str())
                                                  : IMakeJackMidiClient(false, name.c_str()));
        EXPECT_FALSE(gCutNextListener) << "the library made no listener";
        gCutNextListener = false;
        EXPECT_EQ(jack_get_client_name(stays), standing) << "the standing client was freed under its handle";
        jack_client_t* third = IJackOpenClient((standing + "-3").c_str());
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(jack_get_client_name(stays), standing);
        next.reset();
        IJackCloseClient(third);
        IJackCloseClient(stays);
    }
    // A server that gave up on clients as they opened, twice, was seen to make the next program's
    // first open wait out its client time-out: the tests after this one get a fresh server.
    if (const char* restart = std::getenv("QOR_JACK_RESTART_FILE"))
        std::ofstream{restart} << "the server gave up on clients as they opened\n";
}
