/*
 * Runs a synthesizer program as a child process, wired to it by one pipe into its standard input
 * and one from its standard output, and parses the record file it writes. start forks and execs
 * the program, then waits for a line beginning "ready " that names its two ports. readLine gathers
 * output in buffer_ and hands it out split at newlines, command writes one line, and stop asks the
 * child to quit, reaps it and closes the pipes. stop and closePipes reset pid_, the descriptors
 * and buffer_, so the same object can be started again.
 */
#include "launcher.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace synthsim {

SimProcess::~SimProcess() { stop(); }

bool SimProcess::start(const std::string& exe, const std::vector<std::string>& args, std::string& error,
                       int timeoutMs)
{
    if (pid_ > 0) {
        error = "already running";
        return false;
    }
    int in[2], out[2];
    if (::pipe(in) != 0) {
        error = "no pipe";
        return false;
    }
    if (::pipe(out) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        error = "no pipe";
        return false;
    }
    // Writing to a program that has died must not end the caller.
    std::signal(SIGPIPE, SIG_IGN);
    exe_ = exe;
    std::vector<std::string> all = {exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        error = "fork failed";
        ::close(in[0]); ::close(in[1]); ::close(out[0]); ::close(out[1]);
        return false;
    }
    if (pid_ == 0) {
        // A caller that dies (a crashed test) must not leave its synthesizer running: that
        // would also hold the caller's error output open and keep a test runner waiting.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, no death signal will ever come; comparing
        // with the pid taken before fork catches that case.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[0]); ::close(in[1]); ::close(out[0]); ::close(out[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    toSim_ = in[1];
    fromSim_ = out[0];
    std::string line;
    if (!readLine(line, timeoutMs) || line.rfind("ready ", 0) != 0) {
        error = "no ready line from " + exe + (line.empty() ? "" : ": " + line);
        // Kept because stop() sets pid_ to -1.
        const pid_t pid = pid_;
        stop();
        // How it ended tells a crash at start from a slow one.
        const std::string which = " (process " + std::to_string(pid);
        // stop() has reaped the child by now, so waitStatus_ holds its real end.
        if (WIFSIGNALED(waitStatus_))
            error += which + " ended by signal " + std::to_string(WTERMSIG(waitStatus_)) + ")";
        else if (WIFEXITED(waitStatus_))
            error += which + " exited " + std::to_string(WEXITSTATUS(waitStatus_)) + ")";
        return false;
    }
    // Skips the six characters of "ready "; e.g. "ready a:in a:out" gives inputPort_ "a:in" and
    // outputPort_ "a:out".
    std::istringstream words(line.substr(6));
    words >> inputPort_ >> outputPort_;
    return true;
}

bool SimProcess::readLine(std::string& line, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    line.clear();
    if (fromSim_ < 0) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fromSim_, POLLIN, 0};
        // A timeout or an interrupted poll loops back, and the deadline check above ends the wait.
        if (::poll(&p, 1, int(left)) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(fromSim_, buf, sizeof buf);
        // End of output or a read error ends with false; any bytes received without a newline stay
        // in buffer_.
        if (n <= 0) return false;
        buffer_.append(buf, size_t(n));
    }
}

void SimProcess::command(const std::string& line)
{
    if (toSim_ < 0) return;
    const std::string l = line + "\n";
    // A program that has gone away leaves a broken pipe (ignored since start); stop() sees it.
    const ssize_t w = ::write(toSim_, l.data(), l.size());
    (void)w;
}

namespace {
constexpr int kQuitWaitMs = 5000;
}

int SimProcess::stop()
{
    if (pid_ <= 0) return 0;
    command("quit");
    int status = 0;
    // Checks every 50 ms, 100 times, for 5000 ms in all.
    for (int i = 0; i < kQuitWaitMs / 50; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            waitStatus_ = status;
            pid_ = -1;
            closePipes();
            // A normal exit gives its exit code; a child ended by a signal gives -1.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Said: a JACK client killed mid-cycle holds a synchronous server up, every client with it.
    std::fprintf(stderr, "launcher: %s (process %d) did not quit within %d s: killed\n", exe_.c_str(), int(pid_),
                 kQuitWaitMs / 1000);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    waitStatus_ = status;
    pid_ = -1;
    closePipes();
    return -1;
}

void SimProcess::closePipes()
{
    if (toSim_ >= 0) ::close(toSim_);
    if (fromSim_ >= 0) ::close(fromSim_);
    toSim_ = fromSim_ = -1;
    buffer_.clear();
}

std::vector<RecordLine> readRecordFile(const std::string& path)
{
    std::vector<RecordLine> out;
    std::ifstream in(path);
    std::string l;
    while (std::getline(in, l)) {
        // A last line without its newline is still being written: leave it for the next read.
        if (in.eof()) break;
        RecordLine r;
        // Text after " # " becomes the note; the part before it holds the time, the direction and
        // the bytes.
        const size_t hash = l.find(" # ");
        if (hash != std::string::npos) r.note = l.substr(hash + 3);
        std::istringstream s(l.substr(0, hash));
        // A line without a readable time and direction is skipped.
        if (!(s >> r.time >> r.direction)) continue;
        std::string tok;
        bool ok = true;
        while (ok && s >> tok) {
            // A "-" token stands for no byte and is passed over.
            if (tok == "-") continue;
            char* end = nullptr;
            const unsigned long v = std::strtoul(tok.c_str(), &end, 16);
            // Each byte must be exactly two hex digits: "F0" gives 240, while "1" or "F0x" rejects
            // the whole line.
            if (*end != '\0' || v > 0xFF || tok.size() != 2) ok = false;
            else r.bytes.push_back(uint8_t(v));
        }
        if (ok) out.push_back(std::move(r));
    }
    return out;
}

} // namespace synthsim
