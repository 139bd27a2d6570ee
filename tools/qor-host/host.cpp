/*
 * Loads an audio plug-in bundle by reading its Info.plist as text, mapping its executable and
 * registering its factory function (and an optional view entry) as components, then drives
 * instances of it from a line-based script. Run splits each line into a command word and arguments
 * and dispatches through the table Commands builds once, to which property and editor commands are
 * appended. Instances live in mUnits slots picked with "use"; the callbacks the plug-in calls
 * record into Host fields or read the transport fields, which later commands print and clear.
 * Every result goes through Print, which uses the line state that TrackStdoutLines lets
 * WriteStdout keep, so a result starts its own line even after the plug-in's partial lines.
 */
#include "host.h"

#include <AppKit/AppKit.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Whether the last byte that left standard output ended a line. The plug-in prints to the same
// stream without line ends at times ("Unable to open file"); a result must not be glued to it.
// Written by whichever thread's output is flushed.
std::atomic<bool> gStdoutAtLineStart{true};

// Write function of the cookie stream that replaces stdout. It loops because write may take fewer
// bytes than asked; on an error it reports the bytes already written, or -1 when none were.
ssize_t WriteStdout(void*, const char* buf, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(STDOUT_FILENO, buf + done, size - done);
        if (n < 0) return done ? ssize_t(done) : -1;
        done += size_t(n);
    }
    // An empty write leaves the flag as it was: only a byte that actually went out decides the
    // line state.
    if (size) gStdoutAtLineStart = buf[size - 1] == '\n';
    return ssize_t(size);
}

// The largest slice `render` asks for; the plug-in refuses it long before.
constexpr int kMaxRenderFrames = 1 << 20;

// The values of the elements under an accessibility object, depth first: the texts it shows.
void CollectAccessibleTexts(NSObject* o, std::vector<std::string>* out, int depth = 0)
{
    // Objects without accessibility end the walk, and depths above 64 stop it, so at most 65
    // levels are read.
    auto* a = dynamic_cast<NSAccessibility*>(o);
    if (!a || depth > 64) return;
    if (NSString* v = a->accessibilityValue()) out->push_back(v->UTF8String());
    // Ignored children are replaced by their own unignored children, so values held below
    // container views are still reached.
    NSArray* children = NSAccessibilityUnignoredChildren(a->accessibilityAttributeValue(NSAccessibilityChildrenAttribute));
    for (NSUInteger i = 0; children && i < children->count(); ++i)
        CollectAccessibleTexts(children->objectAtIndex(i), out, depth + 1);
}

// The text of <key>name</key><string>...</string> after position from, or empty.
std::string PlistString(const std::string& s, const std::string& key, size_t from = 0)
{
    // For key "name", "<key>name</key>" is found first, then the next "<string>" after it; adding
    // 8 skips that tag's eight characters. A missing key, opening tag or closing tag each yield an
    // empty string.
    std::string k = "<key>" + key + "</key>";
    size_t at = s.find(k, from);
    if (at == std::string::npos) return {};
    size_t open = s.find("<string>", at + k.size());
    if (open == std::string::npos) return {};
    open += 8;
    size_t close = s.find("</string>", open);
    return close == std::string::npos ? std::string() : s.substr(open, close - open);
}

// Packs the four bytes big-endian, first character highest; any length other than four gives 0.
// The uint8_t casts keep bytes above 127 from sign-extending into the higher bytes.
OSType FourCC(const std::string& s)
{
    if (s.size() != 4) return 0;
    return (OSType(uint8_t(s[0])) << 24) | (OSType(uint8_t(s[1])) << 16) | (OSType(uint8_t(s[2])) << 8) |
           OSType(uint8_t(s[3]));
}

// Inverse of FourCC: the highest byte becomes the first character; bytes are copied as they are,
// printable or not.
std::string FourCCText(OSType v)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
    return s;
}

} // namespace

// The order matters: editor and extra slots go first, then slot 0, then the component
// registrations, and the library last, since every instance and view runs code from it.
Host::~Host()
{
    // The view's code lives in the bundle: it goes before the bundle is unloaded.
    ForgetAllButFirstInstance();
    if (mUnits[0]) CloseComponent(mUnits[0]);
    if (mComponent) UnregisterComponentEntry(mComponent);
    if (mViewComponent) UnregisterComponentEntry(mViewComponent);
    if (mLib) dlclose(mLib);
}

// Brings the host back to a single instance in slot 0: the editor, presented state, saved states
// and every other slot are dropped, and transport, input value and all counters return to their
// start values. Slot 0 stays open if it was.
void Host::ForgetAllButFirstInstance()
{
    CloseEditor();
    ForgetPresented();
    // Each saved state is released and nulled, so a second call, such as the one the destructor
    // makes, releases nothing twice.
    for (CFPropertyListRef& s : mSavedStates) {
        if (s) CFRelease(s);
        s = nullptr;
    }
    for (size_t i = 1; i < mUnits.size(); ++i) {
        if (mUnits[i]) CloseComponent(mUnits[i]);
        mUnits[i] = nullptr;
    }
    // Back to slot 0 so that Unit() and every later command address the instance that was kept.
    mCurrent = 0;
    transport = HostTransport();
    mInputValue = 0.0f;
    mPulls = 0;
    mNotifyFlags.clear();
    mListenerCalls.clear();
    mSampleTime = 0.0;
}

void Host::TrackStdoutLines()
{
    // Flushes first so output still buffered in the old stream leaves before anything written
    // through the new one.
    std::fflush(stdout);
    cookie_io_functions_t io{};
    io.write = WriteStdout;
    // The cookie is null because WriteStdout keeps its state in a global. If the stream cannot be
    // made, stdout stays as it was and the line flag keeps its start value, true.
    if (FILE* tracked = fopencookie(nullptr, "w", io)) {
        // Line-buffered, so each completed line is written at once and the flag tracks it.
        std::setvbuf(tracked, nullptr, _IOLBF, BUFSIZ);
        stdout = tracked;
    }
}

// Example: the plug-in wrote "Unable to open file" with no line end, so the flag is false and a
// newline is put out before the result. flockfile is recursive, so the calls below take the same
// lock without blocking.
void Host::Print(const char* format, ...)
{
    // One line whole: the plug-in's threads print to the same stream meanwhile.
    flockfile(mOut);
    if (mOut == stdout) {
        // Flushed before the flag is read, so the flag describes the last byte that really left.
        std::fflush(stdout);
        if (!gStdoutAtLineStart) std::fputc('\n', stdout);
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(mOut, format, args);
    va_end(args);
    std::fputc('\n', mOut);
    std::fflush(mOut);
    funlockfile(mOut);
}

// Trailing slashes are cut so that "X.component/" and "X.component" build the same paths; a lone
// "/" is kept.
bool Host::Load(const std::string& bundlePath)
{
    mBundlePath = bundlePath;
    while (mBundlePath.size() > 1 && mBundlePath.back() == '/') mBundlePath.pop_back();
    std::ifstream in(mBundlePath + "/Contents/Info.plist");
    if (!in) {
        Print("load: no Contents/Info.plist in %s", mBundlePath.c_str());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string plist = text.str();
    // Identifier and executable are taken from their first occurrence anywhere in the text.
    mIdentifier = PlistString(plist, "CFBundleIdentifier");
    std::string exe = PlistString(plist, "CFBundleExecutable");
    size_t comps = plist.find("<key>AudioComponents</key>");
    if (comps == std::string::npos || exe.empty()) {
        Print("load: the bundle declares no component");
        return false;
    }
    // These keys are searched only after the AudioComponents key, so the first component declared
    // there is the one used.
    mName = PlistString(plist, "name", comps);
    // A code whose text is not exactly four characters becomes 0.
    mDesc.componentType = FourCC(PlistString(plist, "type", comps));
    mDesc.componentSubType = FourCC(PlistString(plist, "subtype", comps));
    mDesc.componentManufacturer = FourCC(PlistString(plist, "manufacturer", comps));
    std::string factory = PlistString(plist, "factoryFunction", comps);

    std::string lib = mBundlePath + "/Contents/MacOS/" + exe;
    // Kept mapped to the end, as hosts do: the library's process-lifetime caches stay reachable.
    mLib = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!mLib) {
        Print("load: %s", dlerror());
        return false;
    }
    mEntry = reinterpret_cast<ComponentRoutineUPP>(dlsym(mLib, factory.c_str()));
    // The view entry is optional; without it no view component is registered and carbon-view
    // reports that.
    mViewEntry = reinterpret_cast<ComponentRoutineUPP>(dlsym(mLib, "QOR_ViewEntry"));
    if (!mEntry) {
        Print("load: no entry %s", factory.c_str());
        return false;
    }
    // The result of the registration is not checked here; a failure shows up as the status that
    // open prints.
    mComponent = RegisterComponentEntry(&mDesc, mEntry);
    if (mViewEntry) {
        // The view is registered under the Carbon view type with the unit's own subtype and
        // manufacturer, and zero flags and mask.
        ComponentDescription view{kAudioUnitCarbonViewComponentType, mDesc.componentSubType,
                                  mDesc.componentManufacturer, 0, 0};
        mViewComponent = RegisterComponentEntry(&view, mViewEntry);
    }
    Print("load: %s entry %s view entry %s", lib.c_str(), factory.c_str(), mViewEntry ? "QOR_ViewEntry" : "none");
    return true;
}

// Opening and closing go through Run, so their usual "open:" and "close:" lines appear. When open
// fails, only the identity lines are printed and close is not run.
void Host::PrintIdentity()
{
    Print("name: %s", mName.c_str());
    Print("identifier: %s", mIdentifier.c_str());
    Print("component: %s %s %s", FourCCText(mDesc.componentType).c_str(), FourCCText(mDesc.componentSubType).c_str(),
          FourCCText(mDesc.componentManufacturer).c_str());
    Run("open");
    if (!Unit()) return;
    ComponentResult v = CallComponentVersion(Unit());
    // Major version in the top 16 bits, minor and bug-fix in the next two bytes: 0x00010203 prints
    // "1.2.3".
    Print("version: %d.%d.%d (0x%08X)", int(unsigned(v) >> 16), int((v >> 8) & 0xFF), int(v & 0xFF), unsigned(v));
    UInt32 size = 0;
    Boolean writable = false;
    if (AudioUnitGetPropertyInfo(Unit(), kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, &size,
                                 &writable) == noErr) {
        // The property holds pairs of SInt16; the vector gets size/2 values plus one spare.
        std::vector<SInt16> io(size / 2 + 1);
        AudioUnitGetProperty(Unit(), kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, io.data(), &size);
        // Only whole pairs are printed: size 8 gives five values and pairs i = 0 and 1, printed as
        // io[0]-io[1] and io[2]-io[3]. The other two conditions keep both indices inside the
        // vector.
        for (UInt32 i = 0; i + 1 < size / 2 + 1 && 2 * i + 1 < io.size() && i < size / 4; ++i)
            Print("channels: %d-%d", io[2 * i], io[2 * i + 1]);
    }
    Float64 latency = 0.0;
    size = sizeof latency;
    if (AudioUnitGetProperty(Unit(), kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &latency, &size) == noErr)
        Print("latency: %.6f s", latency);
    UInt32 instruments = 0;
    size = sizeof instruments;
    if (AudioUnitGetProperty(Unit(), kMusicDeviceProperty_InstrumentCount, kAudioUnitScope_Global, 0, &instruments,
                             &size) == noErr)
        Print("instruments: %u", unsigned(instruments));
    Run("close");
}

// ---- callbacks the plug-in calls ----

OSStatus Host::InputProc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                         AudioBufferList* data)
{
    // Counts each pull for Render's report and fills every buffer that has memory with the input
    // value, negated on odd buffers so the channels can be told apart: input 0.5 gives 0.5 and
    // -0.5. Buffers without memory are skipped.
    auto* h = static_cast<Host*>(refCon);
    ++h->mPulls;
    for (UInt32 b = 0; b < data->mNumberBuffers; ++b) {
        auto* p = static_cast<float*>(data->mBuffers[b].mData);
        if (!p) continue;
        float v = b % 2 ? -h->mInputValue : h->mInputValue;
        for (UInt32 i = 0; i < frames; ++i) p[i] = v;
    }
    return noErr;
}

OSStatus Host::NotifyProc(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32, UInt32,
                          AudioBufferList*)
{
    // One entry per notify call, in call order; Render clears the list before rendering and prints
    // it after.
    static_cast<Host*>(refCon)->mNotifyFlags.push_back(*flags);
    return noErr;
}

void Host::ListenerProc(void* refCon, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement)
{
    // Tallies per property ID; the "listeners" command prints the tallies and clears them.
    static_cast<Host*>(refCon)->mListenerCalls[id] += 1;
}

OSStatus Host::BeatAndTempo(void* user, Float64* beat, Float64* tempo)
{
    auto* h = static_cast<Host*>(user);
    // Every output pointer may be null; only the ones given are filled.
    if (beat) *beat = h->transport.beat;
    if (tempo) *tempo = h->transport.tempo;
    return noErr;
}

OSStatus Host::MusicalTime(void* user, UInt32* offset, Float32* num, UInt32* den, Float64* downBeat)
{
    auto* h = static_cast<Host*>(user);
    // The offset to the next beat is always reported as 0.
    if (offset) *offset = 0;
    if (num) *num = h->transport.numerator;
    if (den) *den = h->transport.denominator;
    if (downBeat) *downBeat = h->transport.downBeat;
    return noErr;
}

OSStatus Host::TransportState(void* user, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                              Float64* cycleStart, Float64* cycleEnd)
{
    auto* h = static_cast<Host*>(user);
    if (playing) *playing = h->transport.playing;
    if (changed) *changed = h->transport.changed;
    if (sample) *sample = h->transport.samplePos;
    if (cycling) *cycling = h->transport.cycling;
    if (cycleStart) *cycleStart = h->transport.cycleStart;
    if (cycleEnd) *cycleEnd = h->transport.cycleEnd;
    // Cleared after it is read, so a play or stop is reported as a change to the first query only.
    h->transport.changed = false;
    return noErr;
}

// ---- rendering ----

void Host::Render(int frames, double sampleTime, bool nullData, unsigned bus)
{
    // One extra sample per channel, all set to 7.0f, so samples the plug-in leaves unwritten are
    // recognisable and the vectors stay non-empty when frames is 0 or negative.
    std::vector<float> left(size_t(frames > 0 ? frames : 0) + 1, 7.0f), right(left);
    // The list type holds one AudioBuffer inline; room for a second is added so mBuffers[1] lies
    // inside the block.
    std::vector<unsigned char> block(sizeof(AudioBufferList) + sizeof(AudioBuffer));
    auto* list = reinterpret_cast<AudioBufferList*>(block.data());
    list->mNumberBuffers = 2;
    float* buffers[2] = {left.data(), right.data()};
    for (int b = 0; b < 2; ++b) {
        list->mBuffers[b].mNumberChannels = 1;
        list->mBuffers[b].mDataByteSize = UInt32(frames) * sizeof(float);
        // render-null hands over null pointers, asking the plug-in to supply its own memory; the
        // printed suffix then says whether a pointer came back.
        list->mBuffers[b].mData = nullData ? nullptr : buffers[b];
    }
    AudioTimeStamp ts;
    std::memset(&ts, 0, sizeof ts);
    ts.mSampleTime = sampleTime;
    ts.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    // Cleared here so the counts printed belong to this render only.
    mPulls = 0;
    mNotifyFlags.clear();
    OSStatus r = AudioUnitRender(Unit(), &flags, &ts, bus, UInt32(frames), list);
    std::string notes;
    for (unsigned f : mNotifyFlags) notes += (notes.empty() ? "" : ",") + std::to_string(f);
    const float* out0 = static_cast<const float*>(list->mBuffers[0].mData);
    const float* out1 = static_cast<const float*>(list->mBuffers[1].mData);
    char samples[128] = "no data";
    // Prints the first and last sample of each channel, e.g. indices 0 and 511 for 512 frames;
    // with a null pointer or no frames, "no data" stays.
    if (out0 && out1 && frames > 0)
        std::snprintf(samples, sizeof samples, "out0=%.4f,%.4f out1=%.4f,%.4f", out0[0], out0[frames - 1], out1[0],
                      out1[frames - 1]);
    Print("render %d @%.0f: %d pulls %d notify %s %s%s", frames, sampleTime, int(r), mPulls,
          notes.empty() ? "none" : notes.c_str(), samples,
          nullData ? (out0 ? " (plug-in memory)" : " (still null)") : "");
}

// ---- the script ----

double Host::Args::Num(size_t i, double def) const
{
    // A word that is not a number yields 0, not the default; the default applies only when the
    // word is missing.
    return i < w.size() ? std::strtod(w[i].c_str(), nullptr) : def;
}

int Host::Args::Int(size_t i, int def) const
{
    const double n = Num(i, def);
    // NaN, which a word like "nan" produces, compares unequal to itself and falls back to the
    // default; other values are clamped, so "1e12" gives INT_MAX.
    if (!(n == n)) return def;
    return int(std::max(double(INT_MIN), std::min(n, double(INT_MAX))));
}

UInt32 Host::Args::U32(size_t i, unsigned long def) const
{
    // Base 0 accepts "16", "0x10" and "020" as the same value; "-1" wraps to 0xFFFFFFFF.
    return UInt32(i < w.size() ? std::strtoul(w[i].c_str(), nullptr, 0) : def);
}

AudioUnitScope Host::Args::Scope(size_t i) const
{
    if (i >= w.size()) return kAudioUnitScope_Global;
    const std::string& s = w[i];
    if (s == "in" || s == "input") return kAudioUnitScope_Input;
    if (s == "out" || s == "output") return kAudioUnitScope_Output;
    if (s == "global") return kAudioUnitScope_Global;
    // Any other word is read as a number; a word that is not one parses as 0, the global scope.
    return AudioUnitScope(std::strtoul(s.c_str(), nullptr, 0));
}

bool Host::Run(const std::string& line)
{
    std::istringstream in(line);
    std::string cmd;
    // Blank lines and lines whose first word starts with '#' do nothing and count as success.
    if (!(in >> cmd) || cmd[0] == '#') return true;
    Args a;
    // The rest of the line as written, for commands whose argument may hold blanks.
    const size_t restAt = line.find_first_not_of(" \t", line.find(cmd) + cmd.size());
    if (restAt != std::string::npos) a.rest = line.substr(restAt, line.find_last_not_of(" \t\r\n") + 1 - restAt);
    for (std::string w; in >> w;) a.w.push_back(w);
    // The first entry with a matching name wins, so a name repeated in the appended tables is
    // reached only in its earliest place.
    for (const Command& c : Commands()) {
        if (cmd != c.name) continue;
        // Commands that need an instance print a refusal instead of running when the current slot
        // is empty; either way the line counts as known and Run returns true.
        if (c.needsUnit && !Unit()) Print("%s: no open instance", cmd.c_str());
        else c.run(*this, cmd, a);
        return true;
    }
    // Only an unknown command makes Run return false; failures of a known command show in its
    // printed status.
    Print("%s: unknown command", cmd.c_str());
    return false;
}

const std::vector<Host::Command>& Host::Commands()
{
    using A = const Args&;
    using S = const std::string&;
    // Built once, on the first call. help calls Commands() only when it runs, after the table
    // exists, so building it does not recurse.
    static const std::vector<Command> table = [] {
        std::vector<Command> t = {
            {"help", "", false,
             [](Host& h, S, A) {
                 for (const Command& c : Commands()) h.Print("help: %s %s", c.name, c.usage);
             }},
            {"use", "N", false,
             [](Host& h, S, A a) {
                 int slot = a.Int(0);
                 // Selecting a slot opens nothing; "open" fills the selected slot.
                 if (slot < 0 || slot >= int(h.mUnits.size())) return h.Print("use: no slot %d", slot);
                 h.mCurrent = slot;
                 h.Print("use: %d", slot);
             }},
            {"open", "", false,
             [](Host& h, S, A) {
                 // Refuses to open over a live instance, which would otherwise be lost without
                 // being closed.
                 if (h.Unit()) return h.Print("open: slot %d is open", h.mCurrent);
                 AudioUnit u = nullptr;
                 OSStatus r = OpenAComponent(h.mComponent, &u);
                 h.mUnits[size_t(h.mCurrent)] = u;
                 h.Print("open: %d", int(r));
             }},
            {"close", "", true,
             [](Host& h, S, A) {
                 h.CloseCarbonEditor(); // the view component goes before its unit
                 // The slot is emptied whatever CloseComponent returns.
                 OSStatus r = CloseComponent(h.Unit());
                 h.mUnits[size_t(h.mCurrent)] = nullptr;
                 h.Print("close: %d", int(r));
             }},
            {"version", "", true,
             [](Host& h, S, A) { h.Print("version: 0x%08X", unsigned(CallComponentVersion(h.Unit()))); }},
            {"cando", "SEL", true,
             [](Host& h, S, A a) {
                 // The selector is parsed with base 0 and then cut to 16 bits.
                 SInt16 sel = SInt16(std::strtol(a.Word(0, "0"), nullptr, 0));
                 h.Print("cando %d: %d", int(sel), int(CallComponentCanDo(h.Unit(), sel)));
             }},
            {"selector", "SEL", true,
             [](Host& h, S, A a) {
                 SInt16 sel = SInt16(std::strtol(a.Word(0, "0"), nullptr, 0));
                 h.Print("selector %d: %d", int(sel), int(CallComponent(h.Unit(), sel, 0, nullptr)));
             }},
            {"init", "", true, [](Host& h, S, A) { h.Print("initialize: %d", int(AudioUnitInitialize(h.Unit()))); }},
            {"uninit", "", true,
             [](Host& h, S, A) { h.Print("uninitialize: %d", int(AudioUnitUninitialize(h.Unit()))); }},
            {"reset", "", true,
             [](Host& h, S, A) { h.Print("reset: %d", int(AudioUnitReset(h.Unit(), kAudioUnitScope_Global, 0))); }},
            {"format", "SCOPE EL CH [RATE [FMT [FLAGS]]]", true,
             [](Host& h, S, A a) {
                 // Defaults: 32-bit float samples, packed and non-interleaved, so each buffer
                 // holds one channel of 4-byte frames; rate 0 when omitted. "format out 0 2 48000"
                 // sets output element 0 to two channels at 48000 Hz.
                 AudioStreamBasicDescription f;
                 std::memset(&f, 0, sizeof f);
                 f.mSampleRate = a.Num(3, 0.0);
                 // A format word that is not four characters gives 0, as FourCC does; the byte and
                 // bit sizes stay 4 and 32 whatever format is named.
                 f.mFormatID = a.size() > 4 ? FourCC(a.w[4]) : kAudioFormatLinearPCM;
                 f.mFormatFlags = a.size() > 5 ? a.U32(5)
                                               : kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked |
                                                     kAudioFormatFlagIsNonInterleaved;
                 f.mBytesPerPacket = f.mBytesPerFrame = 4;
                 f.mFramesPerPacket = 1;
                 f.mBitsPerChannel = 32;
                 f.mChannelsPerFrame = a.U32(2);
                 OSStatus r =
                     AudioUnitSetProperty(h.Unit(), kAudioUnitProperty_StreamFormat, a.Scope(0), a.U32(1), &f, sizeof f);
                 h.Print("format %s %u %u: %d", a.Word(0, "?"), unsigned(a.U32(1)), unsigned(a.U32(2)), int(r));
             }},
            {"getformat", "SCOPE EL", true,
             [](Host& h, S, A a) {
                 AudioStreamBasicDescription f;
                 std::memset(&f, 0, sizeof f);
                 // size goes in as the buffer size and comes back as what the plug-in wrote; both
                 // are printed.
                 UInt32 size = sizeof f;
                 OSStatus r =
                     AudioUnitGetProperty(h.Unit(), kAudioUnitProperty_StreamFormat, a.Scope(0), a.U32(1), &f, &size);
                 h.Print("getformat %s %u: %d size %u channels %u rate %.0f flags 0x%X format %s", a.Word(0, "?"),
                         unsigned(a.U32(1)), int(r), unsigned(size), unsigned(f.mChannelsPerFrame), f.mSampleRate,
                         unsigned(f.mFormatFlags), FourCCText(f.mFormatID).c_str());
             }},
            {"callbacks", "[SCOPE]", true,
             [](Host& h, S, A a) {
                 // The Host itself is the user data, so the three callbacks read its transport
                 // fields.
                 HostCallbackInfo cb{&h, &Host::BeatAndTempo, &Host::MusicalTime, &Host::TransportState};
                 h.Print("callbacks: %d", int(AudioUnitSetProperty(h.Unit(), kAudioUnitProperty_HostCallbacks,
                                                                   a.Scope(0), 0, &cb, sizeof cb)));
             }},
            {"hostid", "NAME MAJOR MINORBUG", true,
             [](Host& h, S, A a) {
                 AUHostVersionIdentifier id;
                 // Only the first word becomes the name. The string exists just for the call and
                 // is released after it; word 1 is the major version, word 2 the minor-and-bug
                 // byte.
                 id.hostName = CFStringCreateWithCString(nullptr, a.Word(0), kCFStringEncodingUTF8);
                 id.hostVersion = NumVersion{UInt8(a.U32(1)), UInt8(a.U32(2)), 0, 0};
                 OSStatus r = AudioUnitSetProperty(h.Unit(), kAudioUnitProperty_AUHostIdentifier,
                                                   kAudioUnitScope_Global, 0, &id, sizeof id);
                 if (id.hostName) CFRelease(id.hostName);
                 h.Print("hostid: %d", int(r));
             }},
            {"midi", "ST D1 D2 OFFSET", true,
             [](Host& h, S, A a) {
                 h.Print("midi: %d", int(MusicDeviceMIDIEvent(h.Unit(), a.U32(0), a.U32(1), a.U32(2), a.U32(3))));
             }},
            {"sysex", "HEX...", true,
             [](Host& h, S, A a) {
                 std::vector<UInt8> bytes;
                 // Words are read as hexadecimal, so "F0" and "0xF0" give the same byte; larger
                 // values keep only their low byte.
                 for (const std::string& w : a.w) bytes.push_back(UInt8(std::strtoul(w.c_str(), nullptr, 16)));
                 h.Print("sysex: %d", int(MusicDeviceSysEx(h.Unit(), bytes.data(), UInt32(bytes.size()))));
             }},
            {"note-on", "PITCH VEL OFFSET", true,
             [](Host& h, S, A a) {
                 MusicDeviceNoteParams p;
                 std::memset(&p, 0, sizeof p);
                 // Two arguments: pitch and velocity only.
                 p.argCount = 2;
                 p.mPitch = Float32(a.Num(0));
                 p.mVelocity = Float32(a.Num(1));
                 NoteInstanceID id = 0;
                 // The ID written back is the one note-off takes as its first word.
                 OSStatus r = MusicDeviceStartNote(h.Unit(), 0xFFFFFFFF, 0, &id, a.U32(2), &p);
                 h.Print("note-on: %d id %u", int(r), unsigned(id));
             }},
            {"note-off", "ID OFFSET", true,
             [](Host& h, S, A a) {
                 h.Print("note-off: %d", int(MusicDeviceStopNote(h.Unit(), 0, a.U32(0), a.U32(1))));
             }},
            {"listen", "PROP", true,
             [](Host& h, S, A a) {
                 // The Host is the listener's user data; unlisten removes the listener matching
                 // both procedure and that pointer.
                 h.Print("listen %u: %d", unsigned(a.U32(0)),
                         int(AudioUnitAddPropertyListener(h.Unit(), a.U32(0), &Host::ListenerProc, &h)));
             }},
            {"unlisten", "PROP", true,
             [](Host& h, S, A a) {
                 h.Print("unlisten %u: %d", unsigned(a.U32(0)),
                         int(AudioUnitRemovePropertyListenerWithUserData(h.Unit(), a.U32(0), &Host::ListenerProc, &h)));
             }},
            {"listeners", "", true,
             [](Host& h, S, A) {
                 if (h.mListenerCalls.empty()) h.Print("listeners: none");
                 for (auto& kv : h.mListenerCalls) h.Print("listener %u: %d calls", kv.first, kv.second);
                 h.mListenerCalls.clear();
             }},
            {"rate", "HZ", true,
             [](Host& h, S, A a) {
                 Float64 r = a.Num(0, 44100.0);
                 h.Print("rate: %d", int(AudioUnitSetProperty(h.Unit(), kAudioUnitProperty_SampleRate,
                                                              kAudioUnitScope_Global, 0, &r, sizeof r)));
             }},
            {"maxframes", "N", true,
             [](Host& h, S, A a) {
                 UInt32 n = a.U32(0);
                 h.Print("maxframes %u: %d", unsigned(n),
                         int(AudioUnitSetProperty(h.Unit(), kAudioUnitProperty_MaximumFramesPerSlice,
                                                  kAudioUnitScope_Global, 0, &n, sizeof n)));
             }},
            {"bypass", "0/1", true,
             [](Host& h, S, A a) {
                 UInt32 on = a.U32(0);
                 h.Print("bypass %u: %d", unsigned(on),
                         int(AudioUnitSetProperty(h.Unit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global,
                                                  0, &on, sizeof on)));
             }},
            {"input", "VALUE", true,
             [](Host& h, S, A a) {
                 h.mInputValue = Float32(a.Num(0));
                 AURenderCallbackStruct cb{&Host::InputProc, &h};
                 h.Print("input: %d", int(AudioUnitSetProperty(h.Unit(), kAudioUnitProperty_SetRenderCallback,
                                                               kAudioUnitScope_Input, 0, &cb, sizeof cb)));
             }},
            {"notify", "", true,
             [](Host& h, S, A) { h.Print("notify: %d", int(AudioUnitAddRenderNotify(h.Unit(), &Host::NotifyProc, &h))); }},
            {"unnotify", "", true,
             [](Host& h, S, A) {
                 h.Print("unnotify: %d", int(AudioUnitRemoveRenderNotify(h.Unit(), &Host::NotifyProc, nullptr)));
             }},
            {"tempo", "BPM", true,
             [](Host& h, S, A a) {
                 h.transport.tempo = a.Num(0);
                 h.Print("tempo: %g", h.transport.tempo);
             }},
            {"beat", "B", true,
             [](Host& h, S, A a) {
                 h.transport.beat = a.Num(0);
                 h.Print("beat: %g", h.transport.beat);
             }},
            {"pos", "SAMPLES", true,
             [](Host& h, S, A a) {
                 h.transport.samplePos = a.Num(0);
                 h.Print("pos: %g", h.transport.samplePos);
             }},
            {"play", "", true,
             [](Host& h, S, A) {
                 // changed is set only on a transition: "play" while already playing leaves it
                 // false.
                 h.transport.changed = !h.transport.playing;
                 h.transport.playing = true;
                 h.Print("play: playing");
             }},
            {"stop", "", true,
             [](Host& h, S, A) {
                 h.transport.changed = h.transport.playing;
                 h.transport.playing = false;
                 h.Print("stop: stopped");
             }},
            {"timesig", "N D", true,
             [](Host& h, S, A a) {
                 h.transport.numerator = Float32(a.Num(0, 4));
                 // Denominator defaults to 4; negative values become 0.
                 h.transport.denominator = unsigned(std::max(0, a.Int(1, 4)));
                 h.Print("timesig: %g/%u", double(h.transport.numerator), h.transport.denominator);
             }},
            {"cycle", "ON START END", true,
             [](Host& h, S, A a) {
                 // Any non-zero first word turns cycling on.
                 h.transport.cycling = a.Num(0) != 0.0;
                 h.transport.cycleStart = a.Num(1);
                 h.transport.cycleEnd = a.Num(2);
                 h.Print("cycle: %s %g %g", h.transport.cycling ? "on" : "off", h.transport.cycleStart,
                         h.transport.cycleEnd);
             }},
            {"render", "FRAMES [TIME [BUS]]", true, &Host::RenderCommand},
            {"render-null", "FRAMES [TIME [BUS]]", true, &Host::RenderCommand},
            {"getparam", "ID [SCOPE]", true,
             [](Host& h, S, A a) {
                 AudioUnitParameterValue v = 0;
                 OSStatus r = AudioUnitGetParameter(h.Unit(), a.U32(0), a.Scope(1), 0, &v);
                 h.Print("getparam %u: %d value %g", unsigned(a.U32(0)), int(r), double(v));
             }},
            {"setparam", "ID VALUE [SCOPE]", true,
             [](Host& h, S, A a) {
                 OSStatus r = AudioUnitSetParameter(h.Unit(), a.U32(0), a.Scope(2), 0, Float32(a.Num(1)), 0);
                 h.Print("setparam %u: %d", unsigned(a.U32(0)), int(r));
             }},
            {"texts", "", false,
             [](Host& h, S, A) {
                 // What the open editor shows in its status lines and read-outs, as assistive
                 // software reads it.
                 if (!h.mEditorView) return h.Print("texts: no editor");
                 // Objects autoreleased during the walk are released when the pool goes at the end
                 // of the command.
                 NSAutoreleasePool pool;
                 std::vector<std::string> texts;
                 CollectAccessibleTexts(h.mEditorView, &texts);
                 std::string line;
                 // Texts are joined with " | " in depth-first order.
                 for (const std::string& t : texts) line += (line.empty() ? "" : " | ") + t;
                 h.Print("texts: %s", line.c_str());
             }},
            {"carbon-view", "", true,
             [](Host& h, S, A) {
                 if (!h.mViewComponent) return h.Print("carbon-view: no view entry");
                 ComponentInstance view = nullptr;
                 OSStatus r = OpenAComponent(h.mViewComponent, &view);
                 ControlRef control = nullptr;
                 // When opening the view fails, its status is printed as the create status too.
                 // The view is closed again right after creation, so only the two statuses are
                 // checked.
                 OSStatus c = r == noErr ? AudioUnitCarbonViewCreate(view, h.Unit(), nullptr, nullptr, nullptr,
                                                                     nullptr, &control)
                                         : r;
                 if (view) CloseComponent(view);
                 h.Print("carbon-view: open %d create %d", int(r), int(c));
             }},
        };
        // Property and editor commands come after the built-in ones.
        std::vector<Command> props = PropertyCommands();
        t.insert(t.end(), props.begin(), props.end());
        std::vector<Command> editor = EditorCommands();
        t.insert(t.end(), editor.begin(), editor.end());
        return t;
    }();
    return table;
}

void Host::RenderCommand(Host& h, const std::string& cmd, const Args& a)
{
    // A slice far past what any host renders is cut (the buffers are made before the plug-in
    // can refuse it).
    const int frames = std::max(-kMaxRenderFrames, std::min(a.Int(0, 512), kMaxRenderFrames));
    // Without a time word the running clock is used, and each render advances it by its frames:
    // two "render 512" give times 0 and 512. An explicit time resets it: "render 256 1000" then
    // "render" renders at 1256.
    double time = a.size() > 1 ? a.Num(1) : h.mSampleTime;
    h.Render(frames, time, cmd == "render-null", unsigned(a.U32(2)));
    h.mSampleTime = time + frames;
}
