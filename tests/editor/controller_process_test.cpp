// The per-block work of the configured controller, block by block in process: the clock jobs on
// the transport's edges, tempo sync, the outgoing queue, all sound off after a reset, the
// activity lights, the start-up enquiry and the read-back after a randomize; and the gates an
// incoming SysEx message passes before the protocol takes it.
#include "controller_process_support.h"

#include <cmath>
#include <limits>

using namespace qorid;
using processtest::Rig;

namespace
{

// Lists the offset of each message still waiting in the outgoing queue, in the order Peek()
// returns them, holding the queue's own lock while reading.
std::vector<int> queuedOffsets(QOR& q)
{
    std::vector<int> out;
    std::lock_guard<std::mutex> lock(q.midiOutQueue.GetLock());
    IMidiQueue& queue = q.midiOutQueue;
    for (int i = 0; i < queue.ToDo(); ++i) out.push_back(queue.Peek()[i].mOffset);
    return out;
}

void queue(QOR& q, int offset, uint8_t value)
{
    // A control change, status 0xB1 (channel 2 in MIDI's one-based count), controller 7; callers
    // pass offset % 128 as the value, which keeps it within a data byte's 0–127.
    IMidiMsg msg(offset, 0xB1, 7, value);
    std::lock_guard<std::mutex> lock(q.midiOutQueue.GetLock());
    q.midiOutQueue.Add(&msg);
}

// A SysEx message of size bytes whose byte 8 (when it has one) names part.
testsupport::Bytes sysex(int size, uint8_t part)
{
    // Every byte between the F0 start and the F7 end is 0x01, so only the size and byte 8 tell two
    // messages apart.
    testsupport::Bytes b(size_t(size), 0x01);
    b.front() = 0xF0;
    b.back() = 0xF7;
    // Requiring more than 9 bytes keeps byte 8 off the closing F7: a 9-byte message ends at index
    // 8, and sysex(5, 2) names no part at all.
    if (size > 9) b[8] = part;
    return b;
}

void offer(QOR& q, testsupport::Bytes b, bool fromDevice = true)
{
    // b is held by value for the call, so the ISysEx points into storage that outlives
    // ProcessSysEx; the message sits at offset 0 of the block.
    ISysEx msg(0, b.data(), int(b.size()));
    testing::internal::CaptureStdout();
    q.ProcessSysEx(&msg, fromDevice);
    testing::internal::GetCapturedStdout();
}

} // namespace

TEST(ControllerProcess, TransportEdgesStartAndStopTheClockOnlyWhileOutputGoesToThePort)
{
    // One render's state: whether the transport plays, and whether MIDI goes to the host buffer
    // rather than straight to the port.
    struct Block {
        bool playing, hostBuffer;
    };
    const struct {
        const char* name;
        std::vector<Block> blocks;
        // Clock jobs started over all blocks, in order; in the last case only the first start
        // appears, since neither the stop edge met in the host buffer nor the second play edge
        // starts a job.
        std::vector<int> jobs;
    } cases[] = {
        {"play and stop",
         {{true, false}, {true, false}, {false, false}, {false, false}},
         {kJobStartClock, kJobStopClock}},
        {"host buffer on at both edges", {{true, true}, {false, true}}, {}},
        {"played in the host buffer, stopped straight", {{true, true}, {false, false}}, {}},
        {"played straight, stopped in the host buffer, played again",
         {{true, false}, {false, true}, {true, false}},
         {kJobStartClock}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        for (const Block& b : c.blocks) {
            r.plug->playing = b.playing;
            r.plug->routeMidiToHostBuffer = b.hostBuffer;
            r.render();
            r.settle(); // a busy thread would drop the next edge's job
        }
        EXPECT_EQ(r.jobs(), c.jobs);
        EXPECT_EQ(bool(r.plug->hostTransportPlaying), c.blocks.back().playing);
    }
}

TEST(ControllerProcess, TheContinuousClockStartsOncePerClearingWhileClockOutputIsOn)
{
    Rig r;
    processtest::BlockQOR& q = *r.plug;
    auto clockJobs = [&r, &q](int blocks) {
        int started = 0;
        for (int i = 0; i < blocks; ++i) {
            const bool wasIdle = q.midiManager->threadIdle(kClockThread);
            r.render();
            // A block counts only when the clock thread was idle before it and busy after, so a
            // loop that stays running across blocks counts once.
            started += wasIdle && !q.midiManager->threadIdle(kClockThread);
        }
        return started;
    };
    EXPECT_EQ(clockJobs(3), 0); // clock output off
    r.edit(kSendMIDIClockInfo, 1);
    // With clock output on but no MIDI port set, no block starts the loop.
    q.midiIOSet = false;
    EXPECT_EQ(clockJobs(3), 0);
    q.midiIOSet = true;
    EXPECT_EQ(clockJobs(3), 1);
    EXPECT_TRUE(q.midiManager->sender->clockRunning());
    // Switched off: the loop ends and no block lets it run again.
    r.edit(kSendMIDIClockInfo, 0);
    EXPECT_EQ(clockJobs(3), 0);
    while (!q.midiManager->threadIdle(kClockThread)) usleep(1000);
    // Once the thread has drained the sender no longer reports the clock as running, and the next
    // switch-on starts it exactly once more.
    EXPECT_FALSE(q.midiManager->sender->clockRunning());
    r.edit(kSendMIDIClockInfo, 1);
    EXPECT_EQ(clockJobs(3), 1);
    r.edit(kSendMIDIClockInfo, 0);
}

TEST(ControllerProcess, TempoSyncWritesTheTempoParametersOncePerWholeBpmChange)
{
    Rig r;
    processtest::BlockQOR& q = *r.plug;
    const std::string outOfSync = "PROCESSOR: Host tempo is out of sync!";
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Each block sets both parameters to 7 first, so 7 afterwards means no write; a write is the
    // whole BPM less 65: 65.4 gives 0, 120.7 gives 55, 101.9 gives 36. 120.2 after 120.7 stays on
    // the same whole BPM and writes nothing, and NaN or 1e10 neither write nor log.
    const struct {
        double tempo;
        bool port;
        double shown; // kGlobalTempo and kArpSpeed after the block; 7 is the value set before it
        std::vector<std::string> log;
    } steps[] = {
        {65.4, true, 0, {"PROCESSOR: Host tempo synced to 65BPM"}},
        {120.7, true, 55, {outOfSync, "PROCESSOR: Host tempo synced to 120BPM"}},
        {120.2, true, 7, {}},
        {100.0, false, 7, {outOfSync}},
        {101.9, false, 7, {outOfSync}},
        {101.9, true, 36, {"PROCESSOR: Host tempo synced to 101BPM"}},
        {kNaN, true, 7, {}},
        {1e10, true, 7, {}},
    };
    r.logLines();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.tempo);
        q.tempo = s.tempo;
        // Without a port a tempo change is only logged as out of sync; the parameters follow once
        // a block runs with the port set again, as the 101.9 steps show.
        q.midiIOSet = s.port;
        q.GetParam(kGlobalTempo)->Set(7);
        q.GetParam(kArpSpeed)->Set(7);
        r.render();
        EXPECT_EQ(r.value(kGlobalTempo), s.shown);
        EXPECT_EQ(r.value(kArpSpeed), s.shown);
        EXPECT_EQ(r.logLines(), s.log);
    }
    // Without the override the host tempo is not followed.
    q.GetParam(kOverrideTempo)->Set(0);
    q.tempo = 150;
    r.render();
    EXPECT_EQ(r.value(kGlobalTempo), 7);
    EXPECT_TRUE(r.logLines().empty());
}

TEST(ControllerProcess, QueuedMessagesLeaveAtTheirOffsetsByTheBlocksAdvance)
{
    // The queue moves on by the block's advance: in the first case 512, so 0 and 511 leave and 700
    // waits as 188; a negative dawOffset moves one sample, turning 1 and 5 into 0 and 4 while only
    // the message already at 0 leaves.
    const struct {
        const char* name;
        bool hostBuffer;
        int dawOffset, frames;
        std::vector<int> queued;
        size_t sent;
        // Straight to the port the message at 0 is gone without counting as sent, and 600 is kept
        // as 88.
        std::vector<int> left;
    } cases[] = {
        {"one block", true, 512, 512, {0, 511, 700}, 2, {188}},
        {"a negative offset advances one sample", true, -4, 512, {0, 1, 5}, 1, {0, 4}},
        {"an offset of 0 advances nothing", true, 0, 512, {0}, 0, {0}},
        {"straight to the port the queue is stale", false, 512, 512, {0, 600}, 0, {88}},
        {"an empty block straight to the port", false, 512, 0, {0}, 0, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        processtest::BlockQOR& q = *r.plug;
        q.routeMidiToHostBuffer = c.hostBuffer;
        q.dawOffset = c.dawOffset;
        for (int offset : c.queued) queue(q, offset, uint8_t(offset % 128));
        // Drops shorts recorded before this render, so the count below covers only this block.
        q.takeShorts();
        r.render(c.frames);
        EXPECT_EQ(q.takeShorts().size(), c.sent);
        EXPECT_EQ(queuedOffsets(q), c.left);
    }
}

TEST(ControllerProcess, TheOffsetReadOutShowsMillisecondsAndBlockSizeInHostBufferMode)
{
    Rig r;
    processtest::BlockQOR& q = *r.plug;
    ASSERT_NE(q.dawOffsetDisplay, nullptr);
    q.Reset();
    q.routeMidiToHostBuffer = true;
    q.dawOffset = 512;
    r.render();
    // The millisecond part follows dawOffset, 11 for 512 and 23 for 1024, while the bfr part shows
    // the block size, 512 both times.
    EXPECT_EQ(dispatchtest::Desk::text(q.dawOffsetDisplay), "11ms|512bfr");
    q.dawOffset = 1024;
    r.render();
    EXPECT_EQ(dispatchtest::Desk::text(q.dawOffsetDisplay), "23ms|512bfr");
}

TEST(ControllerProcess, AfterAResetAllSoundOffWaitsForTheTransportToStand)
{
    Rig r;
    processtest::BlockQOR& q = *r.plug;
    // Only parts 0 and 3 are on, each on the channel equal to its index, so the stop step should
    // reach channels 0 and 3 alone.
    for (int p = 0; p < 8; ++p) {
        q.GetParam(kMultiPartStatus + p)->Set(p == 0 || p == 3 ? 1 : 0);
        q.GetParam(kMultiPartMIDICh + p)->Set(p);
    }
    q.midiLedOn[5] = 1;
    q.midiLedOnTime[5] = 0;
    // A clock fixed at 0 keeps light 5, lit at 0, from timing out, so its going dark below is the
    // stop step's doing.
    q.mLedClock = [] { return 0u; };
    q.playing = true;
    // Reset while the transport plays: the two playing blocks send nothing, and only a block with
    // frames after the transport stands runs the stop step.
    q.Reset();
    r.render();
    r.render();
    q.playing = false;
    r.render(0); // an empty block runs no stop step
    EXPECT_TRUE(q.takeShorts().empty());
    r.render();
    // One message per switched-on part, status B0 and B3 for channels 0 and 3.
    EXPECT_EQ(q.takeShorts(), (std::vector<std::string>{"B0 7B 00", "B3 7B 00"}));
    EXPECT_EQ(q.midiLedOn[5].load(), 0);
    EXPECT_EQ(r.value(kMIDILed + 5), 0);
    // The stop step is spent: a further standing block sends nothing.
    r.render();
    EXPECT_TRUE(q.takeShorts().empty());
}

TEST(ControllerProcess, ALightGoesOutOnceMoreThanAHundredTicksHavePassed)
{
    // Elapsed ticks are taken modulo 2^32 and a light survives 100 of them: 1000 to 1100 stays
    // lit, 1101 goes out, 0xFFFFFFF0 to 0x40 is 80 ticks and stays lit, and 0xFFFFFFC0 + 200 wraps
    // below litAt yet counts 200 and goes out.
    const struct {
        uint32_t litAt, now;
        bool lit;
    } cases[] = {
        {1000, 1100, true}, {1000, 1101, false},       {0xFFFFFFC0u, 0xFFFFFFC0u + 200u, false},
        {10, 60, true},     {0xFFFFFFF0u, 0x40, true},
    };
    Rig r;
    processtest::BlockQOR& q = *r.plug;
    uint32_t now = 0;
    q.mLedClock = [&now] { return now; };
    r.render(); // the stop step after the start-up's reset, which puts every light out
    for (const auto& c : cases) {
        SCOPED_TRACE(c.litAt);
        // The editor's light control is lit first so the value check below can see the block put
        // it out.
        q.GetGUI()->SetParameterFromPlug(kMIDILed + 2, 1, false);
        q.midiLedOn[2] = 1;
        // midiLedOnTime holds int32_t, so a litAt past 0x7FFFFFFF is stored negative; the
        // expectations still follow the unsigned tick difference.
        q.midiLedOnTime[2] = int32_t(c.litAt);
        now = c.now;
        r.render();
        EXPECT_EQ(q.midiLedOn[2].load(), c.lit ? 1 : 0);
        EXPECT_EQ(r.value(kMIDILed + 2), c.lit ? 1 : 0);
    }
    // A block that advances nothing times nothing out.
    q.midiLedOn[2] = 1;
    q.midiLedOnTime[2] = 0;
    now = 5000;
    r.render(0);
    EXPECT_EQ(q.midiLedOn[2].load(), 1);
}

TEST(ControllerProcess, TheStartUpEnquiryGoesOutOnceFromTheFirstBlockAfterDefaultPortsOpened)
{
    const struct {
        const char* name;
        bool portsStored, port;
        std::vector<int> jobs;
        bool busy = false; // a job holds the job thread through the first blocks
    } cases[] = {
        {"default ports reopened", true, true, {kJobDeviceIdEnquiry}},
        {"no default ports", false, true, {}},
        {"no port open", true, false, {}},
        {"the job thread busy at first", true, true, {kJobSendSequence, kJobDeviceIdEnquiry}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        processtest::BlockQOR& q = *r.plug;
        q.defaultPortsStored = c.portsStored;
        q.midiIOSet = c.port;
        // Each case starts with the enquiry pending and no global dump expected, so only the ports
        // and the job thread decide whether it goes out.
        q.initialRequestPending = true;
        q.expectGlobalDump = false;
        SenderJobRecord held;
        held.job = kJobSendSequence;
        // A held sequence send occupies the job thread before the first block, so none of the
        // three blocks can start the enquiry.
        if (c.busy) {
            r.hold(held.job);
            ASSERT_TRUE(q.midiManager->startJob(held));
        }
        for (int i = 0; i < 3; ++i) r.render();
        // Once the held job ends and the thread is idle, one more block sends the enquiry after
        // it.
        if (c.busy) r.release(), r.settle(), r.render();
        EXPECT_EQ(r.jobs(), c.jobs);
        // The flag clears exactly in the cases whose job list holds the enquiry.
        EXPECT_EQ(bool(q.initialRequestPending), c.jobs.empty());
    }
}

TEST(ControllerProcess, RandomizeSendsThePartAndTheNextFreeBlockReadsItBack)
{
    Rig r;
    processtest::BlockQOR& q = *r.plug;
    // Quick tab 3 selects part 3, which both the send and the read-back carry.
    r.edit(kQuickTab, 3);
    ASSERT_EQ(q.selectedPart, 3);
    r.jobs();
    // On the first page nothing happens and the button stays set.
    q.GetParam(kMainTab)->Set(0);
    r.edit(kRandomize, 1);
    EXPECT_EQ(r.value(kRandomize), 1);
    EXPECT_FALSE(q.partRequestPending);
    EXPECT_TRUE(r.jobs().empty());

    // On page 2 the send starts at once and the read-back is only marked pending for the next
    // block.
    q.GetParam(kMainTab)->Set(2);
    r.edit(kRandomize, 1);
    EXPECT_EQ(r.status(), "Part Randomized");
    EXPECT_EQ(r.value(kRandomize), 0);
    EXPECT_EQ(r.jobs(), std::vector<int>{kJobSendPart});
    EXPECT_EQ(q.midiManager->sender->records[kJobThread].part, 3);
    EXPECT_TRUE(q.partRequestPending);
    r.render();
    EXPECT_EQ(r.jobs(), std::vector<int>{kJobRequestPart});
    const SenderJobRecord& readBack = q.midiManager->sender->records[kJobThread];
    EXPECT_EQ(readBack.part, 3);
    EXPECT_TRUE(readBack.toEditor);
    EXPECT_FALSE(q.partRequestPending);

    // While another job holds the thread the send is dropped and the read-back waits for it.
    r.hold(kJobNothing);
    SenderJobRecord other;
    // A default record starts kJobNothing, held at its start so the thread stays busy.
    ASSERT_TRUE(q.midiManager->startJob(other));
    // Randomized while busy: the part send never appears in the job list, yet the read-back is
    // marked and waits through both blocks.
    r.edit(kRandomize, 1);
    r.render();
    r.render();
    EXPECT_TRUE(q.partRequestPending);
    r.release();
    while (!q.midiManager->threadIdle(kJobThread)) usleep(1000);
    // The first block after the thread goes idle starts the read-back and clears the pending flag.
    r.render();
    EXPECT_EQ(r.jobs(), (std::vector<int>{kJobNothing, kJobRequestPart}));
    EXPECT_FALSE(q.partRequestPending);
}

TEST(ControllerSysExGate, AMessageReachesTheProtocolOnlyThroughEveryGate)
{
    // Filter switch 13 holds back SysEx from the device and switch 6 SysEx from the host, as the
    // cases show; any one closed gate keeps a message from the protocol.
    const struct {
        const char* name;
        std::function<void(QOR&)> set;
        testsupport::Bytes message;
        bool fromDevice, taken;
        const char* status; // "-" when the status line keeps its text
        // With part 2 awaited, a 296- or 29-byte message of part 2 completes the request and 100
        // bytes only reports progress; another part's dump, or one too short to carry byte 8, is
        // refused and leaves it in progress.
        bool completed;
    } cases[] = {
        {"open", [](QOR&) {}, sysex(100, 0), true, true, "-", false},
        {"a transfer runs", [](QOR& q) { q.deviceTransferActive = true; }, sysex(100, 0), true, false, "-", false},
        {"incoming blocked", [](QOR& q) { q.incomingMidiBlocked = true; }, sysex(100, 0), true, false, "-", false},
        {"device SysEx filtered", [](QOR& q) { q.midiFilterSwitches[13] = true; }, sysex(100, 0), true, false, "-",
         false},
        {"host SysEx filtered", [](QOR& q) { q.midiFilterSwitches[6] = true; }, sysex(100, 0), false, false, "-",
         false},
        {"the host's filter leaves the device", [](QOR& q) { q.midiFilterSwitches[6] = true; }, sysex(100, 0), true,
         true, "-", false},
        {"start-up still running", [](QOR& q) { q.startupComplete = false; }, sysex(100, 0), true, false, "-", false},
        {"the awaited dump", [](QOR& q) { q.pendingRequestPart = 2; }, sysex(296, 2), true, true,
         "Data Request Completed!", true},
        {"part of the awaited data", [](QOR& q) { q.pendingRequestPart = 2; }, sysex(100, 2), true, true,
         "Data Request Processed - Please wait!", false},
        {"a short answer of the part", [](QOR& q) { q.pendingRequestPart = 2; }, sysex(29, 2), true, true,
         "Data Request Completed!", true},
        {"another part's dump", [](QOR& q) { q.pendingRequestPart = 2; }, sysex(296, 5), true, false,
         "Data Request In Progress...", false},
        {"too short to name a part", [](QOR& q) { q.pendingRequestPart = 2; }, sysex(5, 2), true, false,
         "Data Request In Progress...", false},
        {"another part's after completion",
         [](QOR& q) {
             // Once the request counts as completed, another part's dump is still refused but
             // leaves the status line alone.
             q.pendingRequestPart = 2;
             q.dataRequestCompleted = true;
         },
         sysex(296, 5), true, false, "-", true},
        {"host SysEx filtered while the request waits",
         [](QOR& q) {
             // The host filter holds back even the awaited part's dump, and the request stays
             // uncompleted.
             q.pendingRequestPart = 2;
             q.midiFilterSwitches[6] = true;
         },
         sysex(296, 2), false, false, "-", false},
    };
    Rig r;
    processtest::BlockQOR& q = *r.plug;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One rig runs every case, so each clears the flags an earlier case may have set before
        // applying its own.
        q.deviceTransferActive = q.incomingMidiBlocked = q.dataRequestCompleted = false;
        q.midiFilterSwitches[6] = q.midiFilterSwitches[13] = false;
        q.startupComplete = true;
        q.pendingRequestPart = -1;
        c.set(q);
        q.showStatus("-");
        // mDumpsTaken counts messages the protocol took, so its difference shows whether this one
        // passed every gate.
        const uint32_t before = q.mDumpsTaken;
        offer(q, c.message, c.fromDevice);
        EXPECT_EQ(q.mDumpsTaken - before, c.taken ? 1u : 0u);
        EXPECT_EQ(r.status(), c.status);
        EXPECT_EQ(bool(q.dataRequestCompleted), c.completed);
    }
    // The protocol's taken-in dump is the request jobs' reply.
    q.pendingRequestPart = -1;
    q.replyArrived = false;
    q.midiManager->requestComplete = true;
    offer(q, sysex(10, 0));
    EXPECT_TRUE(q.replyArrived);
}

TEST(ControllerSysExGate, AfterADumpAnEditBackToTheLastSentValueIsSentAgain)
{
    Rig r;
    processtest::BlockQOR& q = *r.plug;
    const int id = processtest::controlChangeParam(q);
    ASSERT_GE(id, 0);
    for (bool dump : {false, true}) {
        SCOPED_TRACE(dump);
        // Editing to 0 then 1 makes 1 the last value sent; repeating 1 sends nothing unless a dump
        // arrived in between, which makes it go out once.
        r.edit(id, 0);
        r.edit(id, 1);
        q.takeShorts();
        if (dump) offer(q, sysex(100, 0));
        r.edit(id, 1);
        EXPECT_EQ(q.takeShorts().size(), dump ? 1u : 0u);
    }
}

TEST(ControllerMidiGate, AShortMessageReachesTheProtocolOnlyThroughEveryGate)
{
    // Note on, channel 3, key 60, velocity 100, and the timing clock byte F8, which neither side
    // passes on.
    const IMidiMsg note(0, 0x92, 60, 100), clock(0, 0xF8, 0, 0);
    const struct {
        const char* name;
        std::function<void(QOR&)> set;
        IMidiMsg message;
        // With master keyboard on only the host's notes go through; a transfer, blocked input, an
        // awaited edit dump or an unfinished start-up each stop the note offered.
        bool fromDevice, passed;
    } cases[] = {
        {"a note from the synthesizer", [](QOR&) {}, note, true, true},
        {"a note from the host", [](QOR&) {}, note, false, true},
        {"the clock from the synthesizer", [](QOR&) {}, clock, true, false},
        {"the clock from the host", [](QOR&) {}, clock, false, false},
        {"master keyboard: the synthesizer's note", [](QOR& q) { q.masterKeyboardOn = true; }, note, true, false},
        {"master keyboard: the host's note", [](QOR& q) { q.masterKeyboardOn = true; }, note, false, true},
        {"a transfer runs", [](QOR& q) { q.deviceTransferActive = true; }, note, false, false},
        {"incoming blocked", [](QOR& q) { q.incomingMidiBlocked = true; }, note, true, false},
        {"an edit dump expected", [](QOR& q) { q.midiManager->expectingEditDump = true; }, note, false, false},
        {"start-up still running", [](QOR& q) { q.startupComplete = false; }, note, true, false},
    };
    Rig r;
    processtest::BlockQOR& q = *r.plug;
    q.localControlOn = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        q.masterKeyboardOn = q.deviceTransferActive = q.incomingMidiBlocked = false;
        q.midiManager->expectingEditDump = false;
        q.startupComplete = true;
        c.set(q);
        q.takeShorts();
        IMidiMsg m = c.message;
        testing::internal::CaptureStdout();
        q.ProcessMidiMsg(&m, c.fromDevice);
        testing::internal::GetCapturedStdout();
        // Both sides pass a note on to the synthesizer.
        EXPECT_EQ(q.takeShorts(), c.passed ? std::vector<std::string>{"92 3C 64"} : std::vector<std::string>{});
    }
    // A controller from the synthesizer on a part's channel moves the editor's control.
    q.startupComplete = true;
    const int id = processtest::controlChangeParam(q);
    ASSERT_GE(id, 0);
    const ControlAction* a = q.GetParam(id)->GetControlAction();
    // Status 0xB0 ORed with the part's channel and the action's controller number, value 3, as the
    // synthesizer would send it.
    IMidiMsg cc(0, uint8_t(0xB0 | q.partChannel(a->part)), uint8_t(a->ccNumber), 3);
    // Starting at the maximum makes a move to 3 show as a changed value.
    q.GetParam(id)->Set(q.GetParam(id)->GetMax());
    const double before = r.value(id);
    testing::internal::CaptureStdout();
    q.ProcessMidiMsg(&cc, true);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(r.value(id), before);
}
