// The device-id enquiry and the global settings send against the in-process synthesizer: what
// went out, what the status line said at every pause, and what the editor took in. The pauses
// do not sleep: each lets the simulator's answers arrive, so the passes are counted exactly.
#include "insynth_bench.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qorid;

namespace
{

using insynthtest::Bench;
using insynthtest::kPeriod;

// Expected enquiry ids: one to id 15 first, then each id from 0 through last, so sweepUpTo(3) is
// {15, 0, 1, 2, 3}, five sends.
std::vector<int> sweepUpTo(int last)
{
    std::vector<int> v{15};
    for (int id = 0; id <= last; ++id) v.push_back(id);
    return v;
}
// Expected status lines numbered from 1. In the device 3 case, checking(4) gives four lines, one
// for each of the four swept ids 0 to 3.
std::vector<std::string> checking(int upTo)
{
    std::vector<std::string> v;
    for (int id = 1; id <= upTo; ++id) v.push_back("Please wait, checking DeviceID " + std::to_string(id));
    return v;
}
// Takes the left vector by value, appends to that copy and returns it. This lets expected status
// lists be chained, as in {"Connecting to Hardware"} + checking(4) + ready.
template <class T> std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(DeviceIdEnquiry, TheSynthesizerAnswersAndTheEditorTakesItsDeviceId)
{
    const std::vector<std::string> ready{"Plug-in is ready to go!"};
    const std::vector<std::string> noResponse{"No response from Hardware)"};
    synthsim::Options tryTwice;
    tryTwice.deviceId = 15, tryTwice.answerOnTry = 2;
    // sent lists the enquiry ids the simulator received, in order. statuses lists the status lines
    // recorded. deviceId and stillExpecting are checked only on the paths that are not late.
    const struct Case {
        const char* name;
        synthsim::Options options;
        std::vector<int> sent;
        std::vector<std::string> statuses;
        int deviceId;
        bool stillExpecting;
        // Started late: a port choice cancels the check before its run begins (Run), or before
        // its thread is started (Launch), and asks its own, which follows it after the
        // synthesizer has answered the first; unless that start fails (Fails).
        enum { No, Run, Launch, Fails } late = No;
    } cases[] = {
        {"device 3",
         [] {
             // Each case builds its Options in an immediately invoked lambda, setting only the
             // fields that differ from a default Options.
             synthsim::Options o;
             o.deviceId = 3;
             return o;
         }(),
         sweepUpTo(3), std::vector<std::string>{"Connecting to Hardware"} + checking(4) + ready, 3, false},
        {"device 15",
         [] {
             synthsim::Options o;
             o.deviceId = 15;
             return o;
         }(),
         {15},
         {"Connecting to Hardware", "Plug-in is ready to go!"},
         15,
         false},
        {"late, on the second try",
         [] {
             synthsim::Options o;
             // No answer comes on the first try to id 15, so the sweep runs through 0..15. The
             // reply to the second enquiry at 15, which is the seventeenth send, is the one taken.
             o.deviceId = 15, o.answerOnTry = 2, o.replyDelayMs = 300;
             return o;
         }(),
         sweepUpTo(15), std::vector<std::string>{"Connecting to Hardware"} + checking(16) + ready, 15, false},
        {"foreign SysEx first",
         [] {
             synthsim::Options o;
             // An unrelated SysEx arrives before the reply. The expected single send to 15 shows
             // that it neither ends the check nor starts the sweep.
             o.deviceId = 15, o.foreignSysEx = true;
             return o;
         }(),
         {15},
         {"Connecting to Hardware", "Plug-in is ready to go!"},
         15,
         false},
        {"silent",
         [] {
             synthsim::Options o;
             // Nothing answers, so every id up to 15 is tried. The editor's device id is left at
             // the last swept id, and it still expects the global dump.
             o.deviceId = 3, o.silent = true;
             return o;
         }(),
         sweepUpTo(15), std::vector<std::string>{"Connecting to Hardware"} + checking(16) + noResponse, 15, true},
        {"truncated",
         [] {
             synthsim::Options o;
             // A reply one byte short is handled like silence; the expected sends and statuses are
             // the same as in the silent case.
             o.deviceId = 3, o.truncateBy = 1;
             return o;
         }(),
         sweepUpTo(15), std::vector<std::string>{"Connecting to Hardware"} + checking(16) + noResponse, 15, true},
        {"overlong",
         [] {
             synthsim::Options o;
             // A reply one byte too long is likewise handled like silence.
             o.deviceId = 3, o.overlongBy = 1;
             return o;
         }(),
         sweepUpTo(15), std::vector<std::string>{"Connecting to Hardware"} + checking(16) + noResponse, 15, true},
        {"a port chosen before the check's run began",
         [] {
             synthsim::Options o;
             o.deviceId = 15;
             return o;
         }(),
         {15, 15},
         {"Connecting to Hardware", "Plug-in is ready to go!"},
         15,
         false,
         Case::Run},
        {"a port chosen before the check's thread started", [] {
             // Launch: the port choice happens inside startJob's launcher, before the check's
             // thread exists, so two enquiries at 15 are still expected.
             synthsim::Options o;
             o.deviceId = 15;
             return o;
         }(), {15, 15}, {"Connecting to Hardware", "Plug-in is ready to go!"}, 15, false, Case::Launch},
        {"a port chosen before a check's start that fails", {}, {}, {"Not taken: a transfer was still running!"}, 0,
         false, Case::Fails},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.options);
        // Late cases take this branch and skip the device-id checks below through the continue.
        if (c.late) {
            MIDIMessageSender& sender = *b.plug->midiManager->sender;
            std::atomic<bool> go{false};
            // Every sender run spins here until go is set, which holds the check at its start
            // while the port choice is made.
            sender.beforeRun = [&go](int) {
                while (!go) usleep(1000);
            };
            // Output printed while the check is held is captured and dropped at the matching
            // GetCapturedStdout.
            testing::internal::CaptureStdout();
            // A port choice: the port change notice followed by the editor's own start-up enquiry.
            const auto choose = [&b] {
                static_cast<IPluginBase&>(*b.plug).OnExternalMIDIPortChanged(true);
                b.plug->sendSysExInitialization();
            };
            SenderJobRecord startUp;
            startUp.job = kJobDeviceIdEnquiry;
            // Run starts the check and then makes the choice while its run is held. Otherwise the
            // choice is made inside the launcher: startJob must return true for Launch, and false
            // for Fails, whose launcher throws.
            if (c.late == Case::Run) b.plug->sendSysExInitialization(), choose();
            else EXPECT_EQ(b.plug->midiManager->startJob(startUp, [&] {
                choose();
                if (c.late == Case::Fails) throw std::runtime_error("no thread");
            }), c.late == Case::Launch);
            // Releases the held run, then polls until the job thread has gone idle, so every
            // answer is in before the checks.
            go = true;
            while (!b.plug->midiManager->threadIdle(kJobThread)) usleep(1000);
            testing::internal::GetCapturedStdout();
            sender.beforeRun = nullptr;
            // These runs do not go through enquire, so the final status is appended to the
            // recorded list here.
            b.statuses.push_back(b.status());
            EXPECT_EQ(b.enquiries(), c.sent);
            EXPECT_EQ(b.statuses, c.statuses);
            continue;
        }
        b.enquire();
        EXPECT_EQ(b.enquiries(), c.sent);
        EXPECT_EQ(b.statuses, c.statuses);
        EXPECT_EQ(b.plug->deviceId, c.deviceId);
        EXPECT_EQ(b.value(kGlobalMidiChannel), c.deviceId);
        EXPECT_EQ(bool(b.plug->expectGlobalDump), c.stillExpecting);
        EXPECT_EQ(bool(b.plug->replyArrived), !c.stillExpecting);
        EXPECT_EQ(b.plug->pendingRequestPart, -1);
        // The sender's finished flag is expected to be set exactly in the cases where no reply was
        // taken.
        EXPECT_EQ(bool(b.plug->midiManager->sender->finished), c.stillExpecting);
        // The passes: one period each up to the sweep's, 500 ms per swept id, one period
        // after a reply; with no reply the wait gives up in the 25th pass.
        const int swept = int(c.sent.size()) - 1;
        // Device 3 gives 15 periods, then four 500 ms pauses, then one period: 20 pauses. Device
        // 15 gives 1 + 0 + 1 = 2. Silent gives 15 + sixteen 500 ms pauses + 10 = 41.
        const int passes = c.stillExpecting ? 25 : swept ? 15 : 1;
        std::vector<int> want(size_t(c.stillExpecting ? 15 : passes), kPeriod);
        want.insert(want.end(), size_t(swept), 500);
        want.insert(want.end(), size_t(c.stillExpecting ? 10 : 1), kPeriod);
        EXPECT_EQ(b.pauses, want);
    }
}

TEST(DeviceIdEnquiry, ACancelDuringTheSweepEndsItAfterTheCurrentStep)
{
    synthsim::Options o;
    o.silent = true;
    Bench b(o);
    // The cancel is raised at the 500 ms pause that follows the third enquiry (15, 0, 1). The
    // sweep then stops with no send to id 2.
    b.onPause = [&](int, int ms) {
        if (ms == 500 && b.enquiries().size() == 3) b.plug->midiManager->sender->cancelRequested = true;
    };
    b.enquire();
    EXPECT_EQ(b.enquiries(), sweepUpTo(1));
    EXPECT_EQ(b.status(), "Data request CANCELLED!");
    // A cancelled check leaves the editor still expecting the global dump.
    EXPECT_TRUE(b.plug->expectGlobalDump);
}

TEST(DeviceIdEnquiry, WithoutAPortTheJobSaysSoAndWaitsOutItsTimeOut)
{
    Bench b(synthsim::Options{});
    // With no port set, no enquiry leaves. The job still takes 25 + 16 = 41 pauses, the same count
    // as the silent case.
    b.plug->midiIOSet = false;
    b.enquire();
    EXPECT_EQ(b.statuses.front(), "Set MIDI I/O First!");
    EXPECT_EQ(b.status(), "No response from Hardware)");
    EXPECT_TRUE(b.enquiries().empty());
    EXPECT_EQ(b.pauses.size(), 25u + 16u);
}

TEST(DeviceIdEnquiry, SettingsTwoFirstEndsTheExchangeAndSettingsOneIsLoggedNotParsed)
{
    synthsim::Options o;
    // The synthesizer sends global settings 2 before settings 1. Settings 2 ends the exchange, so
    // settings 1 arrives with no enquiry pending.
    o.deviceId = 15, o.globalsReversed = true;
    Bench b(o);
    b.plug->logEnabled = true;
    b.plug->logFilePath = b.dir.file("QOR Editor LOG.txt");
    // Non-default values set beforehand: if they survive, settings 1 was not applied.
    b.plug->GetParam(kGlobalMasterTune)->Set(3);
    b.plug->GetParam(kGlobalMIDIClock)->Set(1);
    b.enquire();
    EXPECT_EQ(b.status(), "Plug-in is ready to go!");
    EXPECT_EQ(b.plug->deviceId, 15);
    EXPECT_EQ(b.value(kGlobalMasterTune), 3);
    EXPECT_EQ(b.value(kGlobalMIDIClock), 1);
    EXPECT_NE(b.logText().find("SYSEX ROUTER: global settings 1 not parsed, no enquiry pending"), std::string::npos);
}

TEST(GlobalSettingsSend, TheSynthesizerKeepsWhatWasSentAndTheEnquiryBringsItBack)
{
    // Values written to the editor, sent to the synthesizer, and then expected back from the
    // enquiry.
    const std::map<int, double> sent = {
        {kGlobalMidiChannel, 3},
        {kGlobalMasterTune, 70},
        {kGlobalPedalSensitivity, 2},
        {kGlobalMIDIClock, 1},
        {kGlobalMasterVolume, 99},
        {kGlobalBreathMode, 3},
        {kGlobalBreathSensing, 8},
        {kGlobalLocalControl, 0},
        {kGlobalPedalSw3, 2},
        {kGlobalVelocitySensitivity, 0},
        {kGlobalRXPC, 0},
        {kGlobalRXCC, 1},
        {kGlobalKnobMode, 1},
        {kGlobalTXPC, 1},
        {kGlobalTXCC, 0},
        {kGlobalTXAT, 1},
        {kGlobalInputSw1, 5},
        {kGlobalInputSw2, 6},
        {kGlobalAudioIn1Trim, 7},
        {kGlobalAudioIn2Trim, 12},
    };
    for (int model : {0, 1}) {
        SCOPED_TRACE(model);
        synthsim::Options o;
        o.deviceId = 3;
        Bench b(o);
        b.plug->currentModel = model;
        b.plug->deviceId = 3;
        for (const auto& [id, v] : sent) b.plug->GetParam(id)->Set(v);
        // The send hands over two messages of 281 and 297 bytes. Byte 5 carries 0x20 plus the
        // model, and each message takes one period's pause.
        b.run(kJobSendGlobal);
        const auto handed = b.plug->copy(b.plug->handed);
        ASSERT_EQ(handed.size(), 2u);
        EXPECT_EQ(handed[0].size(), 281u);
        EXPECT_EQ(handed[1].size(), 297u);
        EXPECT_EQ(handed[0][5], 0x20 + model);
        EXPECT_EQ(handed[1][5], 0x20 + model);
        EXPECT_EQ(b.pauses, (std::vector<int>{kPeriod, kPeriod}));
        const synthsim::SynthMemory mem = b.plug->session.synth().memory();
        // The simulator's stored global blocks must equal each handed message from byte 8 on.
        EXPECT_TRUE(std::equal(mem.global1.begin(), mem.global1.end(), handed[0].begin() + 8));
        EXPECT_TRUE(std::equal(mem.global2.begin(), mem.global2.end(), handed[1].begin() + 8));

        // Other values in the editor; the enquiry brings the synthesizer's back.
        for (const auto& [id, v] : sent)
            if (id != kGlobalMidiChannel) b.plug->GetParam(id)->Set(b.plug->GetParam(id)->GetMin());
        b.plug->deviceId = 15;
        b.plug->GetParam(kGlobalMidiChannel)->Set(15);
        b.enquire();
        for (const auto& [id, v] : sent) EXPECT_EQ(b.value(id), v) << id;
        // Follows from the sent local control value of 0.
        EXPECT_FALSE(b.plug->localControlOn);
    }
}
