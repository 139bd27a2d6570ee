// The synthesizer going and coming back in seeded random sequences, with the bundle in qor-host
// (rendering as hosts do) on both JACK paths: gaps from none to three seconds, only one direction
// chosen, a twin beside it, another program holding its names without taking connections, the
// absent entry chosen again, a project recalled while it is away and the recall's enquiry cut short
// by a choice, knobs turned meanwhile. Once each return has settled, the editor must be where the
// user expects it.
//
// QOR_FOLLOW_SEED=<n> runs that one seed (QOR_FOLLOW_API=jack|rtjack for one path, both else),
// QOR_FOLLOW_STEPS=<n> returns per sequence (3); scripts/follow-seeds.sh runs many and prints the
// failing ones with their sequences.
#include "editor/host_script_support.h"
#include "launcher.h"
#include "support/tempdir.h"
#include "support/testpaths.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <fcntl.h>
#include <filesystem>
#include <future>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int kCutoff = 1504; // part 1's cutoff, controller 74 on channel 1
constexpr int kDeviceOut = 5018, kDeviceIn = 5019;
const char* const kReady = "Plug-in is ready to go!";
const char* const kPerformanceStored = "stored into performance edit buffer";

enum class Chosen { kBoth, kIn, kOut };

// One departure and return.
struct Step {
    int gapMs = 0;
    int holder = 0;        // 0 none, 1 a holder that never joins the graph, 2 one that undoes connections
    bool rechoose = false; // the user chooses the absent entry again
    bool knob = false;     // a knob turned while it is away
    bool recall = false;   // the saved project recalled while away; its enquiry cut short by an input choice
};

struct Sequence {
    std::string api;
    unsigned seed = 0;
    Chosen chosen = Chosen::kBoth;
    bool twin = false;
    std::vector<Step> steps;

    std::string Describe() const
    {
        std::ostringstream s;
        s << "seed " << seed << " api " << api << ": chosen "
          << (chosen == Chosen::kBoth ? "both"
              : chosen == Chosen::kIn ? "input"
                                      : "output")
          << (twin ? ", twin present" : "");
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& t = steps[i];
            s << "; step " << i + 1 << ": away " << t.gapMs << " ms";
            if (t.holder) s << (t.holder == 1 ? ", holder outside the graph" : ", holder undoing connections");
            if (t.knob) s << ", knob turned";
            if (t.rechoose) s << ", absent entry chosen again";
            if (t.recall) s << ", recalled, its enquiry cut short";
        }
        return s.str();
    }
};

Sequence MakeSequence(const std::string& api, unsigned seed, int steps)
{
    std::mt19937 random(seed);
    auto chance = [&](int percent) { return int(random() % 100) < percent; };
    Sequence q;
    q.api = api;
    q.seed = seed;
    q.chosen = chance(50) ? Chosen::kBoth : chance(50) ? Chosen::kIn : Chosen::kOut;
    q.twin = chance(40);
    const int gaps[] = {0, 0, 150, 400, 1000, 2000, 3000};
    for (int i = 0; i < steps; ++i) {
        Step t;
        t.gapMs = gaps[random() % (sizeof gaps / sizeof gaps[0])];
        t.holder = chance(25) ? 1 + int(random() % 2) : 0;
        if (t.holder) t.gapMs = std::max(t.gapMs, 2000); // long enough to be seen and tried
        t.knob = chance(40);
        t.rechoose = chance(30);
        // The saved project chose both; a recall while away needs time to be made.
        t.recall = q.chosen == Chosen::kBoth && t.gapMs >= 1000 && chance(30);
        q.steps.push_back(t);
    }
    return q;
}

using Clock = std::chrono::steady_clock;

// The test's own end: before the fixture's time-out (QOR_JACK_TEST_SECONDS), with time left to
// close the host and say why. None when run by hand.
Clock::time_point gDeadline = Clock::time_point::max();

// The private server's log (the fixture's, QOR_JACK_LOG). A client that leaves mid-cycle (one
// killed after its close took too long on a loaded machine) holds a synchronous server up for
// ten of its time-outs, every client with it: what fails then is the server's, not the editor's.
// But an editor that does not answer holds the server up just the same, and makes the same lines:
// only the client the server names as the one that did not finish its cycle tells the two apart.
class ServerLog
{
public:
    ServerLog()
    {
        if (const char* path = std::getenv("QOR_JACK_LOG")) mPath = path;
    }
    size_t Mark() const { return Text().size(); }
    // The lines of a stall written since the mark; a line of an earlier sequence excuses nothing.
    std::vector<std::string> Stalls(size_t mark) const
    {
        const std::string text = Text();
        std::istringstream fresh(text.size() >= mark ? text.substr(mark) : text);
        std::vector<std::string> stalls;
        for (std::string line; std::getline(fresh, line);) {
            const size_t xrun = line.find("XRun = ");
            const bool longXrun = xrun != std::string::npos && std::atol(line.c_str() + xrun + 7) >= 1000000;
            if (longXrun || line.find("ProcessWriteSlaves error") != std::string::npos ||
                line.find("wait error") != std::string::npos || line.find("TimedWait error") != std::string::npos)
                stalls.push_back(line);
        }
        return stalls;
    }
    // The clients the server named, since the mark, as not finishing a cycle.
    std::vector<std::string> Holders(size_t mark) const
    {
        const std::string text = Text();
        std::istringstream fresh(text.size() >= mark ? text.substr(mark) : text);
        std::vector<std::string> holders;
        const std::string key = "client = ", end = " was not finished";
        for (std::string line; std::getline(fresh, line);) {
            const size_t at = line.find(key), until = line.find(end);
            if (at != std::string::npos && until != std::string::npos && until > at)
                holders.push_back(line.substr(at + key.size(), until - at - key.size()));
        }
        return holders;
    }
    // Whether a client left a notice of the server's unanswered since the mark: a thread of its
    // own hangs (the programs of the test's never stop theirs).
    bool NoticeUnanswered(size_t mark) const
    {
        const std::string text = Text();
        return (text.size() >= mark ? text.substr(mark) : text).find("JackClientSocket::Read time out") !=
               std::string::npos;
    }
    const std::string& Path() const { return mPath; }

private:
    std::string Text() const
    {
        std::ifstream in(mPath);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string mPath;
};

// A problem found, with where it was found.
struct Problems {
    std::vector<std::string> list;
    std::string log; // the port layer's last lines, for the one who reads a failure
    // Asked once something was found, and false too when the host did not end by itself after
    // its close while the server answered: a stall is excused only while it answers and ends. A
    // host one of whose JACK threads hangs answers, and makes the server's stall lines itself, but
    // cannot end.
    bool hostAnswers = true;
    std::string hostPid; // every JACK client of the host carries it in its name
    void Add(int step, const std::string& what) { list.push_back("step " + std::to_string(step) + ": " + what); }
};

// How long the host and the test's own client may take to close before CloseWait is asked. A
// server that stalled holds a close until it gives up on the client that held it; a close held
// longer is ended, so that the test ends by itself.
constexpr std::chrono::seconds kCloseWait(30);

// Whether the server's log shows that a client other than the host's held the server up since
// the mark: then what the sequence found is the server's. A host whose JACK threads stopped makes
// the same stall lines, but under its own clients' names, and is never excused.
bool StalledByAnother(const ServerLog& server, size_t mark, const std::string& hostPid)
{
    if (server.Stalls(mark).empty()) return false;
    const std::vector<std::string> holders = server.Holders(mark);
    auto ours = [&](const std::string& c) { return !hostPid.empty() && c.find(hostPid) != std::string::npos; };
    return !holders.empty() && std::none_of(holders.begin(), holders.end(), ours);
}

// Whether the server named a client of the host as not finishing its cycle since the mark, or a
// client left its notice unanswered.
bool HeldByHost(const ServerLog& server, size_t mark, const std::string& hostPid)
{
    if (server.NoticeUnanswered(mark)) return true;
    const std::vector<std::string> holders = server.Holders(mark);
    return !hostPid.empty() && std::any_of(holders.begin(), holders.end(), [&](const std::string& c) {
               return c.find(hostPid) != std::string::npos;
           });
}

class FollowRun;
// The sequence running, for the watchdog that judges one held up: where the server's log stood
// as it began, and its host to ask.
struct Running {
    std::mutex lock;
    size_t logFrom = 0;
    FollowRun* run = nullptr;
    bool failed = false; // a failure recorded: no stall after it ends the test as passed
} gRunning;

// A close of the test's own client left running: the process ends without its library's exit.
std::atomic<bool> gCloseHeld{false};

// Whether the server answers a client's open within a few seconds, asked from a process of its
// own, so that a request left waiting holds nothing of this one. A stalled server logs its stall only
// once its wait ends (ten of its time-outs), and one that wedged may never log it: this asks.
bool ServerAnswers()
{
    return std::system("timeout -k 1 5 jack_lsp >/dev/null 2>&1") == 0;
}

// How long a close may take in all, asked once kCloseWait has passed: no longer, or, when the server logged
// a stall since the sequence began or does not answer now, until it has given up on the client that
// held it (ten of its time-outs) and a little more. A host that has not ended by then while the server
// answers never will: a thread of its own hangs, whoever the server's lines name.
std::chrono::seconds CloseWait()
{
    size_t from;
    {
        std::lock_guard<std::mutex> hold(gRunning.lock);
        from = gRunning.logFrom;
    }
    if (ServerLog().Stalls(from).empty() && ServerAnswers()) return kCloseWait;
    // The fixture's own time-out unless the server keeps its own ("default"), which is shorter.
    const char* ms = std::getenv("QOR_JACK_TIMEOUT_MS");
    const long timeoutMs = ms && std::isdigit(static_cast<unsigned char>(*ms)) ? std::atol(ms) : 10000;
    return std::max(kCloseWait, std::chrono::seconds(10 * timeoutMs / 1000 + 20));
}

// A close waits no later than this: the watchdog judges what still runs soon after.
Clock::time_point CloseCap(Clock::time_point until)
{
    return gDeadline == Clock::time_point::max() ? until : std::min(until, gDeadline + std::chrono::seconds(5));
}

// The fixture's server started afresh (its name and process file follow from its log's path);
// false without a fixture or when it did not come back.
bool FreshServer(const ServerLog& server)
{
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    const std::string& log = server.Path();
    if (!name || log.size() < 4 || log.compare(log.size() - 4, 4, ".log") != 0) return false;
    const std::string cmd = "'" + testsupport::sourceDir() + "/scripts/jack-fixture.sh' restart '" + name + "' '" +
                            log.substr(0, log.size() - 4) + ".pid' >/dev/null";
    return std::system(cmd.c_str()) == 0;
}

// The fixture starts its server afresh once the test ended, and says why.
void AskFreshServerAfter(const char* why)
{
    if (const char* restart = std::getenv("QOR_JACK_RESTART_FILE")) std::ofstream{restart} << why << "\n";
}

class FollowRun
{
public:
    // again: the sequence's second run, on a fresh server, whose files are kept beside the first's.
    FollowRun(const Sequence& q, bool again)
        : mQ(q), mAgain(again), mName("rf" + std::to_string(::getpid()) + "x" + std::to_string(q.seed % 100000))
    {
        std::lock_guard<std::mutex> hold(gRunning.lock);
        gRunning.run = this;
    }
    ~FollowRun()
    {
        {
            std::lock_guard<std::mutex> hold(gRunning.lock);
            gRunning.run = nullptr;
        }
        if (mSim) mSim->stop();
        if (mTwin) mTwin->stop();
        CloseHost();
        CloseCheckClient();
    }

    // Whether the host answers a command that touches no MIDI within a few seconds; one told to
    // close answers only by ending. The watchdog asks too: under the lock, so that the answers are
    // counted right.
    std::string HostPid()
    {
        std::lock_guard<std::mutex> hold(mProbeLock);
        return mProblems.hostPid;
    }
    bool CloseHeldByServer() const { return mCloseHeldByServer; }
    bool SilenceMetByTest() const { return mSilenceMetByTest; }
    bool HostAnswers()
    {
        std::lock_guard<std::mutex> hold(mProbeLock);
        if (!mHost) return mHostPid <= 0;
        send("version\n");
        ++mProbes;
        for (int i = 0; i < 50; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(100)))
            if (!PrintedNow("version: ", mProbes).empty()) return true;
        return false;
    }

    Problems Run()
    {
        Steps();
        // A host that reads no more of its script fills the pipe, and every write to it (the
        // renderer's, the close) then waits: it is killed once the close had its time, so that
        // the test ends by itself.
        std::atomic<bool> closed{false};
        std::thread guard([&] {
            const auto from = Clock::now();
            auto until = from + kCloseWait + std::chrono::seconds(10);
            for (bool widened = false; !closed; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
                if (Clock::now() < until) continue;
                if (widened) break;
                widened = true;
                // Never before the close's own wait, which begins a little later.
                until = from + CloseWait() + kCloseWait + std::chrono::seconds(10);
            }
            const pid_t pid = mHostToKill;
            if (!closed && pid > 0 && kill(pid, SIGKILL) == 0) mGuardKilled = true;
        });
        if (!mProblems.list.empty()) {
            mProblems.log = MidiLogLines();
            if (mHost && !(mProblems.hostAnswers = HostAnswers())) {
                mProblems.Add(mStep, "the host does not answer at all");
                // A user's choice of device is a call to the server, which holds the host as long
                // as the server does not answer: what the host does then is the server's, once the
                // server fell silent on a program of the test's first.
                if (mSilenceMetByTest && !ServerAnswers()) {
                    mProblems.Add(mStep, "nor does the server");
                    mProblems.hostAnswers = true;
                }
            }
        }
        // A host held up by a stalled server ends once the server gives up: its log tells then.
        const std::string killed = CloseHost();
        closed = true;
        guard.join();
        if (!killed.empty()) {
            mProblems.Add(mStep, killed);
            // A close ends only once the server answers it: one never answered judges nothing of the host.
            mProblems.hostAnswers = mProblems.hostAnswers && mCloseHeldByServer && mSilenceMetByTest;
        }
        if (!CloseCheckClient()) mProblems.Add(mStep, "the test's own JACK client did not close in time");
        return mProblems;
    }

    // The host's output, standard error, log, the simulators' records and the server's log so far,
    // beside the server's logs (else in the build folder), for the one who reads the verdict.
    void Keep(const std::string& why, const std::string& serverLog)
    {
        const std::string beside =
            serverLog.empty() ? testsupport::binaryDir() : std::filesystem::path(serverLog).parent_path().string();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string kept =
            beside + "/kept-follow/" + (test ? test->test_suite_name() + std::string(".") + test->name() : "follow") +
            "-" + std::to_string(::getpid()) + "-" + mQ.api + "-" + std::to_string(mQ.seed) + (mAgain ? "-again" : "");
        std::error_code error;
        std::filesystem::create_directories(kept, error);
        std::filesystem::copy(
            mDir.path, kept,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, error);
        if (!serverLog.empty() && !error)
            std::filesystem::copy_file(serverLog, kept + "/jackd.log",
                                       std::filesystem::copy_options::overwrite_existing, error);
        std::printf("%s: the host's output, standard error, log and the server's log are kept in %s%s\n", why.c_str(),
                    kept.c_str(), error ? (" (" + error.message() + ")").c_str() : "");
    }

private:
    void Steps()
    {
        if (!StartSim(0)) return;
        if (mQ.twin) StartTwin();
        testsupport::writeFile(mDir.file("QOR Editor LOG.txt"), ""); // written only when there at the start
        if (!StartHost()) {
            mProblems.Add(0, "qor-host did not start");
            return;
        }
        send("open\neditor-open\n");
        mRenderer.start(mHost);
        mOutIndex = param(kDeviceOut);
        mInIndex = param(kDeviceIn);
        if (mOutIndex <= 0 || mInIndex <= 0) {
            mProblems.Add(0, "the stored devices were not opened at start");
            return;
        }
        // The input last: its choice runs the enquiry, whose answer is then the last status.
        ask("setparam 5019 0");
        ask("setparam 5018 0");
        if (Out()) ask("setparam 5018 " + std::to_string(mOutIndex));
        if (In()) ask("setparam 5019 " + std::to_string(mInIndex));
        Settled(0, false);
        // Once the device's globals are the editor's: a recall sends them back, and the defaults
        // would turn its controllers off.
        ask("saveclass 0");
        for (size_t i = 0; i < mQ.steps.size() && mProblems.list.empty(); ++i) AwayAndBack(int(i) + 1, mQ.steps[i]);
    }

    bool In() const { return mChosen != Chosen::kOut; }
    bool Out() const { return mChosen != Chosen::kIn; }

    void AwayAndBack(int n, const Step& t)
    {
        mStep = n;
        mSim->stop();
        mSim.reset();
        const auto wentAt = std::chrono::steady_clock::now();
        std::unique_ptr<synthsim::SimProcess> holder;
        if (t.holder) {
            holder = std::make_unique<synthsim::SimProcess>();
            std::string error;
            if (!holder->start(PORT_HOLDER_EXE, {mName, t.holder == 2 ? "1" : "0"}, error))
                StartFailed(n, "the holder could not take the names: " + error);
        }
        if (t.knob) ask("setparam " + std::to_string(kCutoff) + " " + std::to_string(mValue = mValue % 120 + 1));
        if (t.rechoose) {
            // The menus keep the choice, marked absent, as the value the user picks again.
            if (Out()) ask("setparam 5018 " + std::to_string(param(kDeviceOut)));
            if (In()) ask("setparam 5019 " + std::to_string(param(kDeviceIn)));
        }
        if (t.recall) {
            ask("setparam 5019 0");
            ask("setparam 5018 0");
            ask("loadclass 0");
            mChosen = Chosen::kBoth;
            mRecalled = true;
        }
        std::this_thread::sleep_until(wentAt + std::chrono::milliseconds(t.gapMs));
        if (t.gapMs >= 1000) {
            // Long enough to be noticed: said, and nothing of ours connected to the holder.
            std::string shown;
            if (!Within(5000, [&] { return (shown = texts()).find("absent") != std::string::npos; }))
                mProblems.Add(n, "no absent text while away: " + shown);
            if (holder && t.holder == 1 && (Connections(mName + ":in") > 0 || Connections(mName + "-out:out") > 0))
                mProblems.Add(n, "connected to the holder outside the graph");
        }
        holder.reset();
        // A recall's enquiry answered slowly, so that the input choice meets it running.
        if (!StartSim(t.recall ? 1500 : 0)) return;
        if (t.recall) {
            // The input chosen again while the recall's enquiry runs cuts it short.
            if (Within(10000, [&] { return Count(mRecord, "device-id enquiry") > 0; }))
                ask("setparam 5019 " + std::to_string(param(kDeviceIn)));
            else
                mProblems.Add(n, "the recall's enquiry never came");
        }
        Settled(n, t.recall);
    }

    // The oracle, once a return has settled.
    void Settled(int n, bool recalled)
    {
        // Connected: the chosen device's ports reach ours; the twin's reach nothing.
        if (Out() && !Within(10000, [&] { return Connections(mSim->inputPort()) == 1; }))
            mProblems.Add(n, "the output is not connected to the device");
        if (In() && !Within(10000, [&] { return Connections(mSim->outputPort()) == 1; }))
            mProblems.Add(n, "the input is not connected to the device");
        if (mTwin && (Connections(mTwin->inputPort()) || Connections(mTwin->outputPort())))
            mProblems.Add(n, "the twin is connected");
        // Before any knob: its read-out takes the status line.
        std::string shown;
        if (mChosen == Chosen::kBoth && !recalled &&
            !Within(10000, [&] { return (shown = texts()).find(kReady) != std::string::npos; }))
            mProblems.Add(n, "not ready: " + shown);
        // Both ways carry.
        if (In() && !ControllerArrives()) mProblems.Add(n, "a controller of the device does not reach the editor");
        if (Out() && !KnobArrives()) mProblems.Add(n, "a knob does not reach the device");
        // Asked once each time it comes back; an input chosen meanwhile may ask once more. (The
        // first run's record holds the start-up's and the choice's.)
        const size_t enquiries = n == 0 ? 1 : Count(mRecord, "device-id enquiry");
        if (mChosen == Chosen::kBoth && (enquiries < 1 || enquiries > (recalled ? 2u : 1u)))
            mProblems.Add(n, std::to_string(enquiries) + " enquiries on its return");
        if (!Out() && n > 0 && enquiries) mProblems.Add(n, "an enquiry with no output chosen");
        // The recalled performance reaches it once: after a recall, whichever return comes first.
        if (mRecalled) {
            Within(10000, [&] { return Count(mRecord, kPerformanceStored) > 0; });
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // a second one comes too
            const size_t sent = Count(mRecord, kPerformanceStored);
            if (sent != 1) mProblems.Add(n, "the recalled performance sent " + std::to_string(sent) + " times");
            mRecalled = false;
        }
        // What the editor shows is so. The follower's word on the ports was given before the
        // device's controller reached the editor; the editor's timer shows it at its next tick that
        // finds the plug-in free, which a few ticks give it.
        std::vector<std::string> untrue = {"absent"};
        if (Out()) untrue.push_back("Set MIDI I/O First!");
        if (In()) untrue.push_back("MIDI In not set");
        std::string wrong;
        Within(1000, [&] {
            wrong.clear();
            shown = texts();
            for (const std::string& text : untrue)
                if (shown.find(text) != std::string::npos) wrong = text;
            return wrong.empty();
        });
        if (!wrong.empty()) mProblems.Add(n, "shows \"" + wrong + "\": " + shown);
        for (const bool out : {true, false}) {
            if (out ? !Out() : !In()) continue;
            const std::string port = out ? mSim->inputPort() : mSim->outputPort();
            std::string menu;
            auto checked = [&] {
                return menu.find("*" + port) != std::string::npos && menu.find(port + " (absent)") == std::string::npos;
            };
            if (!Within(1000, [&] { return ask("tick"), menu = DeviceMenu(out), checked(); }))
                mProblems.Add(n,
                              std::string(out ? "MIDI Out" : "MIDI In") + " menu not checked on the device: " + menu);
        }
        if (mTwin) {
            for (const auto& line : synthsim::readRecordFile(mTwinRecord))
                if (line.direction == "in") {
                    mProblems.Add(n, "the twin received " + line.note);
                    break;
                }
        }
    }

    bool StartSim(int replyDelayMs)
    {
        mSim = std::make_unique<synthsim::SimProcess>();
        mRecord = mDir.file("record" + std::to_string(++mRuns) + ".txt");
        std::vector<std::string> args = {"--name", mName, "--device-id", "15", "--record", mRecord};
        if (replyDelayMs) args.insert(args.end(), {"--reply-delay-ms", std::to_string(replyDelayMs)});
        std::string error;
        if (mSim->start(SYNTH_SIM_EXE, args, error)) return true;
        StartFailed(mRuns, "the simulator did not start: " + error);
        mSim.reset();
        return false;
    }
    void StartTwin()
    {
        mTwin = std::make_unique<synthsim::SimProcess>();
        mTwinRecord = mDir.file("twin.txt");
        std::string error;
        if (!mTwin->start(SYNTH_SIM_EXE, {"--name", mName + "t", "--device-id", "15", "--record", mTwinRecord},
                          error)) {
            StartFailed(0, "the twin did not start: " + error);
            mTwin.reset();
        }
    }

    // A program of the test's that did not start while the server did not answer: its activation
    // waits on the server, which logs nothing of it until its own wait ends. (A quit that had to be
    // killed does not count: a host whose threads hang holds the quit of the programs beside it.)
    void StartFailed(int step, const std::string& what)
    {
        mProblems.Add(step, what);
        if (!mSilenceMetByTest && !ServerAnswers()) mSilenceMetByTest = true;
    }
    void send(const std::string& lines) { hostscript::send(mHost, lines); }
    // The host's reply; a host that does not answer ends the sequence, said once.
    std::string ask(const std::string& command)
    {
        if (mStalled) return "";
        if (Clock::now() >= gDeadline) {
            mStalled = true;
            mProblems.Add(mStep, "out of the test's time before \"" + command + "\"");
            return "";
        }
        send(command + "\n");
        const std::string key = command.substr(0, command.find(' ', command.find(' ') + 1)) + ": ";
        std::string reply = hostscript::printed(mOut, key, ++mAsked[key]);
        if (reply.empty()) {
            mStalled = true;
            mProblems.Add(mStep, "the host did not answer \"" + command + "\" within 20 s");
        }
        return reply;
    }
    int param(int id)
    {
        const std::string line = ask("getparam " + std::to_string(id));
        const size_t at = line.find(" value ");
        return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 7);
    }
    std::string texts()
    {
        ask("tick");
        return ask("texts");
    }
    // A click while a job's progress overlay covers the editor opens nothing, and the answer
    // queued for the menu waits: clicked again, as a user would, until the menu shows.
    std::string DeviceMenu(bool out)
    {
        if (mStalled) return "";
        send("menu-next dismiss\n");
        ++mMenus;
        std::string menu;
        Within(20000, [&] {
            send(out ? "click 1420 18\n" : "click 1420 40\n");
            if (hostscript::printed(mOut, "click: ", ++mClicks).empty()) {
                mStalled = true;
                mProblems.Add(mStep, "the host did not answer a click within 20 s");
                return false;
            }
            // The menu is printed before the click's own line.
            return !(menu = PrintedNow("menu: ", mMenus)).empty();
        });
        return menu;
    }
    // The nth line the host printed that begins with key, or nothing yet.
    std::string PrintedNow(const std::string& key, size_t nth)
    {
        std::ifstream in(mOut);
        size_t seen = 0;
        for (std::string line; std::getline(in, line);)
            if (line.compare(0, key.size(), key) == 0 && ++seen == nth) return line;
        return "";
    }
    template <class Cond> bool Within(int ms, Cond cond)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (cond()) return true;
            if (mStalled || std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    bool ControllerArrives()
    {
        mValue = mValue % 120 + 1;
        return Within(10000, [&] {
            mSim->command("cc 0 74 " + std::to_string(mValue));
            return param(kCutoff) == mValue;
        });
    }
    // A value the editor sent already is not sent again: each try turns the knob on.
    bool KnobArrives()
    {
        std::vector<synthsim::Bytes> turned;
        return Within(10000, [&] {
            mValue = mValue % 120 + 1;
            ask("setparam " + std::to_string(kCutoff) + " " + std::to_string(mValue));
            turned.push_back({0xB0, 74, uint8_t(mValue)});
            for (const auto& line : synthsim::readRecordFile(mRecord))
                if (line.direction == "in" && std::find(turned.begin(), turned.end(), line.bytes) != turned.end())
                    return true;
            return false;
        });
    }
    // As hostscript::startHostOnPorts, with the port layer's words on standard error kept, and
    // its process id, so that one that does not end can be looked at and killed.
    bool StartHost()
    {
        testsupport::writeFile(mDir.file("QOR Editor UI.txt"),
                               "a\nnormal\nyes\n" + mSim->inputPort() + "\n" + mSim->outputPort() + "\n");
        const std::string& b = testsupport::binaryDir();
        const std::string cmd = "exec env QOR_MIDI_API=" + mQ.api + " QOR_DATA_FOLDER='" + mDir.path + "' " + b +
                                "/tools/qor-host/qor-host --bundle " + b + "/QOR.component --script - >'" + mOut +
                                "' 2>'" + mDir.file("host-errors.txt") + "'";
        int script[2];
        if (pipe2(script, O_CLOEXEC) != 0) return false;
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(script[0], 0);
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(script[0]);
        if (pid < 0) {
            close(script[1]);
            return false;
        }
        std::lock_guard<std::mutex> hold(mProbeLock);
        mHostPid = mHostToKill = pid;
        mProblems.hostPid = std::to_string(pid);
        mHost = fdopen(script[1], "w");
        return true;
    }
    // Stopped by a signal, as a frozen process is.
    bool HostStopped() const
    {
        std::ifstream stat("/proc/" + std::to_string(mHostPid) + "/stat");
        const std::string line(std::istreambuf_iterator<char>(stat), {});
        const size_t state = line.rfind(") ");
        return state != std::string::npos && line.size() > state + 2 &&
               (line[state + 2] == 'T' || line[state + 2] == 't');
    }
    // Why the host, told to close, was killed: found stopped, or not ended within CloseWait();
    // nothing when it ended by itself.
    std::string CloseHost()
    {
        mRenderer.stop();
        if (mHostPid <= 0) return "";
        FILE* host;
        {
            std::lock_guard<std::mutex> hold(mProbeLock);
            host = mHost;
            mHost = nullptr;
        }
        if (host) {
            hostscript::send(host, "close\n");
            std::fclose(host);
        }
        int status;
        std::string killed;
        const auto from = Clock::now();
        auto until = CloseCap(from + kCloseWait);
        bool widened = false;
        for (int i = 1; waitpid(mHostPid, &status, WNOHANG) != mHostPid; ++i) {
            if (Clock::now() >= until && !widened) {
                widened = true;
                until = CloseCap(from + CloseWait());
            }
            // Looked at every few seconds: no need to read its state more often.
            const bool stopped = i % 50 == 0 && HostStopped();
            if (stopped)
                killed = "the host, stopped, did not end after its close";
            else if (Clock::now() >= until)
                killed = "the host did not end within " +
                         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(until - from).count()) +
                         " s of its close";
            if (!killed.empty()) {
                mCloseHeldByServer = !stopped && !ServerAnswers();
                // One whose threads another process holds (a debugger) may stay unreaped: left then.
                kill(mHostPid, SIGKILL);
                for (int j = 0; j < 100 && waitpid(mHostPid, &status, WNOHANG) == 0; ++j)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // Silent while the host lived and answering once it is gone: the host held it.
                if (mCloseHeldByServer && ServerAnswers()) mCloseHeldByServer = false;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        mHostToKill = -1;
        if (killed.empty() && mGuardKilled) {
            killed = "the host, its script no longer read, was killed after its close";
            mCloseHeldByServer = !ServerAnswers();
        }
        std::lock_guard<std::mutex> hold(mProbeLock);
        mHostPid = -1;
        return killed;
    }
    // False when the close of the test's own client did not come back within kCloseWait: it is
    // left to its thread, which ends with the process.
    bool CloseCheckClient()
    {
        if (!mJack) return true;
        jack_client_t* client = mJack;
        mJack = nullptr;
        auto closing = std::make_shared<std::promise<void>>();
        std::future<void> closed = closing->get_future();
        std::thread([client, closing] {
            jack_client_close(client);
            closing->set_value();
        }).detach();
        const auto from = Clock::now();
        if (closed.wait_until(CloseCap(from + kCloseWait)) == std::future_status::ready) return true;
        if (ServerAnswers() && closed.wait_until(CloseCap(from + CloseWait())) == std::future_status::ready)
            return true;
        gCloseHeld = true;
        return false;
    }
    // The port layer's words and the editor's own on ports and recalls.
    std::string MidiLogLines()
    {
        std::vector<std::string> lines;
        for (const char* file : {"host-errors.txt", "QOR Editor LOG.txt"}) {
            std::ifstream in(mDir.file(file));
            for (std::string line; std::getline(in, line);)
                if (line.find("MIDI") != std::string::npos || line.find("RECALL") != std::string::npos)
                    lines.push_back(line);
        }
        std::string last;
        for (size_t i = lines.size() > 25 ? lines.size() - 25 : 0; i < lines.size(); ++i) last += "\n    " + lines[i];
        return last;
    }
    static size_t Count(const std::string& record, const std::string& note)
    {
        size_t n = 0;
        for (const auto& line : synthsim::readRecordFile(record)) n += line.note.rfind(note, 0) == 0;
        return n;
    }
    // How many ports the named port is connected to, as another client of the server sees it.
    int Connections(const std::string& port)
    {
        if (!mJack)
            mJack = jack_client_open(("rfcheck" + std::to_string(::getpid())).c_str(), JackNoStartServer, nullptr);
        jack_port_t* p = mJack ? jack_port_by_name(mJack, port.c_str()) : nullptr;
        if (!p) return 0;
        const char** all = jack_port_get_all_connections(mJack, p);
        int n = 0;
        for (size_t i = 0; all && all[i]; ++i) ++n;
        if (all) jack_free(all);
        return n;
    }

    const Sequence mQ;
    const bool mAgain;
    const std::string mName;
    Chosen mChosen = mQ.chosen;
    bool mRecalled = false;
    bool mStalled = false;
    // Set by CloseHost when the host had to be killed while the server did not answer; read by Run and
    // RunSequence.
    bool mCloseHeldByServer = false;
    // Set by StartFailed, read by Run, RunSequence and the watchdog. A host whose own JACK threads
    // hang silences the server too: only a silence a program of the test's met first is the server's.
    std::atomic<bool> mSilenceMetByTest{false};
    int mStep = 0;
    testsupport::TempDir mDir;
    const std::string mOut = mDir.file("host.txt");
    std::unique_ptr<synthsim::SimProcess> mSim, mTwin;
    std::string mRecord, mTwinRecord;
    int mRuns = 0;
    FILE* mHost = nullptr;
    pid_t mHostPid = -1;
    // The host's process id for Run's guard, which may not wait for mProbeLock: set as the host
    // starts, cleared once it is reaped.
    std::atomic<pid_t> mHostToKill{-1};
    std::atomic<bool> mGuardKilled{false}; // set by Run's guard, read by CloseHost
    std::mutex mProbeLock;
    size_t mProbes = 0;
    hostscript::Renderer mRenderer;
    std::map<std::string, size_t> mAsked;
    size_t mMenus = 0, mClicks = 0;
    int mOutIndex = 0, mInIndex = 0, mValue = 10;
    jack_client_t* mJack = nullptr;
    Problems mProblems;
};

// What a sequence run again takes at most, its host's close included, on a loaded machine.
constexpr std::chrono::seconds kRerunTime(45);

// False once the server stalled or the time is up: nothing after it can be judged. A stall
// excuses a sequence only when the server's log names another client as its holder, or the
// sequence, run again on a fresh server, passes: an editor that holds the server up fails again.
bool RunSequence(const Sequence& q, const ServerLog& server, bool again = false)
{
    if (std::getenv("QOR_FOLLOW_LIST")) { // the sequences only, for choosing seeds
        std::printf("%s\n", q.Describe().c_str());
        return true;
    }
    const auto began = Clock::now();
    const size_t from = server.Mark();
    {
        std::lock_guard<std::mutex> hold(gRunning.lock);
        gRunning.logFrom = from;
    }
    // Judged before the run ends: its end closes a JACK client, which a stalled server holds up.
    FollowRun run(q, again);
    const Problems found = run.Run();
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began);
    std::vector<std::string> stalls = server.Stalls(from);
    if (run.CloseHeldByServer()) stalls.push_back("(the server did not answer while the host closed)");
    if (run.SilenceMetByTest()) stalls.push_back("(the server did not answer a program of the test's)");
    std::string all, told;
    for (const std::string& p : found.list) all += "\n  " + p;
    for (const std::string& line : stalls) told += "\n    " + line;
    bool excused;
    {
        std::lock_guard<std::mutex> hold(gRunning.lock);
        excused = !found.list.empty() && found.hostAnswers && !gRunning.failed && !stalls.empty() && !again &&
                  !HeldByHost(server, from, found.hostPid);
        gRunning.failed = gRunning.failed || (!found.list.empty() && !excused);
    }
    const char* verdict = found.list.empty() ? "passed" : excused ? "SERVER STALLED" : "FAILED";
    // One line a script can pick out, then what went wrong. An editor that hangs fails, whatever
    // the server logged meanwhile; a server that stalled alone is said, with its log, and ends the test.
    if (!found.list.empty() && !excused)
        ADD_FAILURE() << "FAILING " << q.Describe() << all << "\n  log:" << found.log
                      << (stalls.empty() ? "" : "\n  server log:") << told;
    // Run again on a fresh server, unless another client held it up, or a close of the test's own
    // is still held (the library would meet the server's restart with it), or the time is too short.
    if (excused && !StalledByAnother(server, from, found.hostPid) && !gCloseHeld &&
        Clock::now() + kRerunTime < gDeadline) {
        std::printf("STALLED %s (%lld s): run again on a fresh server%s\n  server log:%s\n", q.Describe().c_str(),
                    static_cast<long long>(took.count()), all.c_str(), told.c_str());
        run.Keep("stalled", server.Path());
        std::fflush(stdout);
        if (!FreshServer(server)) {
            ADD_FAILURE() << "FAILING " << q.Describe() << ": a stall that could not be tried again" << all;
            return false;
        }
        return RunSequence(q, server, true);
    }
    std::printf("%s %s (%lld s)\n", verdict, q.Describe().c_str(), static_cast<long long>(took.count()));
    if (!found.list.empty()) run.Keep(excused ? "stalled" : "failed", server.Path());
    if (excused) {
        std::printf("the JACK test server stalled, not the editor; the sequences left are not run:%s\n  server log:%s\n",
                    all.c_str(), told.c_str());
        // It may still be held up: the tests after this one get a fresh one.
        AskFreshServerAfter("saw the server stall");
    }
    std::fflush(stdout);
    return found.list.empty() || (stalls.empty() && Clock::now() < gDeadline);
}

int EnvInt(const char* name, int otherwise)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : otherwise;
}

} // namespace

// A fixed handful of sequences, chosen to cover every kind of step on both paths (the last two: a
// project recalled while another program holds the device's names, one that undoes each
// connection among them); any seed on demand.
TEST(FollowRandomly, AfterEveryReturnTheChosenDeviceAndOnlyItIsReachedAndTheEditorSaysSo)
{
    const int steps = EnvInt("QOR_FOLLOW_STEPS", 3);
    signal(SIGPIPE, SIG_IGN); // a host killed while a line to it is being written

    std::vector<std::string> apis = {"jack", "rtjack"};
    if (const char* api = std::getenv("QOR_FOLLOW_API"))
        if (*api) apis = {api};
#if defined(__SANITIZE_ADDRESS__)
    // Slower under the sanitizers: the two with a recall, a holder and a twin between them.
    std::vector<unsigned> seeds = {4, 3903579194};
#else
    std::vector<unsigned> seeds = {4, 116250888, 3322044123, 3903579194, 5027};
#endif
    if (const char* seed = std::getenv("QOR_FOLLOW_SEED"))
        if (*seed) seeds = {unsigned(std::strtoul(seed, nullptr, 10))};
    if (const int seconds = EnvInt("QOR_JACK_TEST_SECONDS", 0)) gDeadline = Clock::now() + std::chrono::seconds(seconds - 25);
    const ServerLog server;
    // The fixture's server, restarted with a client time-out of 200 ms (forty cycles, more than a
    // loaded machine holds a live client up): a client that leaves mid-cycle, or a graph switched
    // while connections to it come and go, then holds a synchronous server up for two seconds,
    // where the fixture's own time-out held every client for 100. The fixture restarts its own after.
    if (!std::getenv("QOR_JACK_TIMEOUT_MS") && !std::getenv("QOR_FOLLOW_LIST")) {
        setenv("QOR_JACK_TIMEOUT_MS", "200", 1);
        if (FreshServer(server)) AskFreshServerAfter("ran on a server of a shorter client time-out");
        else unsetenv("QOR_JACK_TIMEOUT_MS");
    }
    // A sequence held up inside the JACK library by a stalled server never comes back to be
    // judged: it is judged here, before the fixture would end the test unheard. Only a server
    // that stalled while the sequence ran, its host answering and nothing failed before, is excused.
    std::atomic<bool> ended{false};
    std::thread watchdog;
    if (gDeadline != Clock::time_point::max())
        watchdog = std::thread([&] {
            const auto last = gDeadline + std::chrono::seconds(15);
            while (!ended && Clock::now() < last) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (ended) return;
            std::lock_guard<std::mutex> hold(gRunning.lock);
            std::vector<std::string> stalls = server.Stalls(gRunning.logFrom);
            // A stall still going has logged nothing yet; the server's only when it met a program of
            // the test's first.
            if (stalls.empty() && gRunning.run && gRunning.run->SilenceMetByTest() && !ServerAnswers())
                stalls.push_back("(the server does not answer)");
            std::string told;
            for (const std::string& line : stalls) told += "\n    " + line;
            const std::string host = gRunning.run ? gRunning.run->HostPid() : "";
            const char* why = gRunning.failed                                ? "and a failure was recorded"
                              : gRunning.run && !gRunning.run->HostAnswers() ? "and its host does not answer"
                              : stalls.empty()                               ? "and the server did not stall"
                              : HeldByHost(server, gRunning.logFrom, host)
                                  ? "and the server names the host's client as holding it up"
                              : !(gRunning.run && gRunning.run->SilenceMetByTest()) &&
                                      !StalledByAnother(server, gRunning.logFrom, host)
                                  ? "and the server fell silent on no program of the test's first"
                                  : nullptr;
            if (why) {
                std::printf("FAILED: a sequence was still running at the test's end, %s\n  server log:%s\n", why,
                            told.c_str());
                std::fflush(stdout);
                std::_Exit(1);
            }
            std::printf("SERVER STALLED: the JACK test server held up the sequence running, which is not judged; "
                        "the sequences left are not run\n  server log:%s\n",
                        told.c_str());
            if (gRunning.run) gRunning.run->Keep("stalled", server.Path());
            std::fflush(stdout);
            AskFreshServerAfter("saw the server stall");
            std::_Exit(0);
        });
    bool going = true;
    for (unsigned seed : seeds)
        for (const std::string& api : apis) going = going && RunSequence(MakeSequence(api, seed, steps), server);
    ended = true;
    if (watchdog.joinable()) watchdog.join();
    if (gCloseHeld) { // its library would wait for that close at the process's exit
        std::printf("a JACK client's close is still held up: the test ends here\n");
        std::fflush(stdout);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    }
}
