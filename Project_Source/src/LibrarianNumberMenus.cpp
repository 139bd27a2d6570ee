// The program-number and bank-number menus of the editor's header.
#include "LibrarianNumberMenus.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "LibrarianViewControl.h"
#include "MIDIMessageManager.h"
#include "PatchFile.h"
#include "PatchLibrarian.h"
#include "QOR.h"
#include "QORParams.h"
#include "kit/plugin/IParam.h"

using namespace qorid;

namespace
{

// Programs are grouped by tens into kGroups submenus, so program 127 lands in group 127 / 10 = 12,
// the last group, which holds only eight items (120 to 127).
constexpr int kPrograms = 128;
constexpr const char* kGroupLabels[] = {"00-09", "10-19", "20-29", "30-39", "40-49",   "50-59",  "60-69",
                                        "70-79", "80-89", "90-99", "100-109", "110-119", "120-127"};
static_assert(std::size(kGroupLabels) == ProgramNumberPopupMenu::kGroups, "one label per group of ten");

// A bank menu item's index is the bank number picked. Single mode offers eight banks and
// performance mode four.
constexpr const char* kProgramBanks[] = {"Bank A (RAM)",       "Bank B (RAM)",       "Bank C (RAM TR)",
                                         "Bank D (RAM TR)",    "Bank E (RAM TR Pro)", "Bank F (RAM TR Pro)",
                                         "Bank G (RAM TR Pro)", "Bank H (RAM TR Pro)"};
constexpr const char* kPerformanceBanks[] = {"Bank A (RAM)", "Bank B (RAM TR)", "Bank C (RAM TR Pro)",
                                             "Bank D (RAM TR Pro)"};

// A part whose per-part parameters exist.
bool validPart(int part)
{
    // Only parts 0 to 7 have their own bank and program parameters. A negative or larger
    // selectedPart makes the menus in single mode do nothing.
    return part >= 0 && part < 8;
}

// The parameter's value set to v held to its range, without telling the controller.
void setClamped(IPluginBase* plug, int id, double v)
{
    // Does nothing when there is no plug-in or the id has no parameter.
    if (IParam* p = plug ? plug->GetParam(id) : nullptr) p->Set(std::clamp(v, p->GetMin(), p->GetMax()));
}

// Asks for the edit buffer of the performance (job 6) or of part (job 7) into the editor, when
// the job thread is idle; a busy thread says so.
void requestIntoEditor(QOR* q, bool performance, int part)
{
    MIDIMessageManager* m = q->midiManager;
    if (!m) return;
    SenderJobRecord r;
    r.job = performance ? kJobRequestActiveArrangement : kJobRequestPart;
    r.part = part;
    r.toEditor = true;
    // expectingEditDump is set in the after-claim step, so it is raised only once a job that will
    // end it has really been started or queued to follow.
    m->startAsked(r, [m] { m->expectingEditDump = true; });
}

} // namespace

// ---- program number -------------------------------------------------------------------------

ProgramNumberPopupMenu::ProgramNumberPopupMenu(IPluginBase* base, PatchLibrarian* libraryIn, IRECT rect, QOR* qor)
    : IControl(base, rect), plug(qor), library(libraryIn)
{
    refreshPatchNames(library, plug, 0);
}

// Hands out a counted reference taken under the lock, so a refresh that swaps mMenus cannot free
// menus that an open popup still uses.
std::shared_ptr<ProgramNumberPopupMenu::Menus> ProgramNumberPopupMenu::menus() const
{
    std::lock_guard<std::mutex> hold(mMenusLock);
    return mMenus;
}

void ProgramNumberPopupMenu::refreshPatchNames(PatchLibrarian*, QOR*, int program)
{
    // The whole set is built off to the side and only swapped in at the end, so readers never see
    // a half-filled menu.
    auto fresh = std::make_shared<Menus>();
    std::vector<std::string> names(kPrograms);
    if (plug && plug->libraryControlMode) {
        // The upper pane's bank; a missing bank or entry shows an empty name.
        const IParam* list = plug->GetParam(kPatchSelectionListUpper);
        // A missing selection parameter gives -1 here, which skips the lookup and leaves every
        // name empty.
        const double at = list ? list->Value() : -1.0;
        if (library && at >= 0.0) {
            std::lock_guard<std::recursive_mutex> hold(library->mLock);
            const std::vector<PatchFile*>& banks = plug->performanceMode ? library->multiFiles : library->singleFiles;
            // The selection value is truncated to an index. With three banks, a value of 2.0 shows
            // banks[2], and any value of 3 or more shows empty names.
            if (at < double(banks.size())) {
                const PatchFile* bank = banks[size_t(at)];
                // A bank with fewer than 128 entries leaves the remaining items with empty names.
                for (size_t i = 0; i < names.size() && i < bank->patches.size(); ++i) names[i] = bank->patches[i].name;
            }
        }
    } else {
        for (int i = 0; i < kPrograms; ++i) {
            char text[16];
            // Outside library control the items are only numbered, from "Sound 000" to "Sound
            // 127".
            std::snprintf(text, sizeof text, "Sound %03d", i);
            names[size_t(i)] = text;
        }
    }
    // Program i becomes item i % 10 of group i / 10. For example, program 57 is item 7 of group 5.
    for (int i = 0; i < kPrograms; ++i) fresh->groupMenus[size_t(i / 10)].AddItem(names[size_t(i)].c_str());
    for (int g = 0; g < kGroups; ++g) fresh->rootMenu.AddItem(kGroupLabels[g], &fresh->groupMenus[size_t(g)]);
    // A program outside 0 to 127 leaves every item unchecked.
    if (program >= 0 && program < kPrograms) fresh->groupMenus[size_t(program / 10)].CheckItemAlone(program % 10);
    std::lock_guard<std::mutex> hold(mMenusLock);
    mMenus = fresh;
}

int ProgramNumberPopupMenu::doPopupMenu(QOR*, int& program)
{
    IGraphics* g = GetGUI();
    if (!g || !plug) return 0;
    std::shared_ptr<Menus> set = menus();
    // The returned menu is treated as the menu the item was picked in. The next step compares it
    // against each group submenu to find the group.
    IPopupMenu* returned = g->CreateIPopupMenu(&set->rootMenu, &mRECT);
    if (!returned) return 0;
    int group = -1, chosen = -1;
    {
        std::lock_guard<std::mutex> hold(mMenusLock);
        // All checks are cleared before the pick is judged, and they are set again at the end from
        // the outcome.
        set->rootMenu.CheckItemAlone(-1);
        for (int i = 0; i < kGroups; ++i) {
            set->groupMenus[size_t(i)].CheckItemAlone(-1);
            if (returned == &set->groupMenus[size_t(i)]) group = i;
        }
        chosen = returned->GetChosenItemIdx();
    }
    // A pick on the root menu, a dismissed menu, or an index outside the submenu returns 0 and
    // leaves program untouched.
    if (group < 0 || chosen < 0 || chosen >= returned->GetNItems()) return 0;

    // Group 3 with item 4 gives program 34.
    const int p = 10 * group + chosen;
    program = p;
    const bool performance = plug->performanceMode;
    const int part = plug->selectedPart;
    if (!performance && !validPart(part)) return 0;
    // In performance mode the performance's own program parameter is used. Otherwise the selected
    // part's parameter is used, offset from kMultiPartPatch.
    const int programParam = performance ? int(kMultiPatch) : kMultiPartPatch + part;
    bool ok = true;
    if (plug->libraryControlMode) {
        if (LibrarianViewControl* view = plug->librarianView) {
            // In library control the pick also moves the librarian's upper selection and current
            // slot, so the view and the sent entry agree.
            view->upperSelection = p;
            view->currentSlot = p;
        }
        if (library) {
            std::lock_guard<std::recursive_mutex> hold(library->mLock);
            library->upperSlot = p;
        }
        plug->setLibrarianViewDirty();
        plug->transferPause(10);
        // The items name the upper pane's entries: that pane's entry goes out. An empty slot
        // sends nothing, and the part keeps showing what it plays.
        ok = plug->sendPatchToDeviceFromLibrarian(p, 0, part);
        if (!ok) plug->showStatus(QOR::kEmptySlotText);
    } else {
        // A performance passes 16 where a part number would go.
        ok = plug->pickBankOrProgram(programParam, p, performance ? 16 : part);
        // In program-bank mode the edit buffer is requested back into the editor. Otherwise the
        // editor's part is sent with sendPatchAndPatternToDevice.
        if (ok && plug->progBankMode) requestIntoEditor(plug, performance, part);
        else if (ok) plug->sendPatchAndPatternToDevice(part, !performance, false, false, false, performance);
    }
    if (ok) {
        // The parameter follows the pick only when the pick or send succeeded.
        setClamped(mPlug, programParam, double(p));
    } else {
        // Refused: the menu shows the program the part kept.
        const IParam* param = mPlug->GetParam(programParam);
        // A missing parameter gives -1, so the final step checks no item.
        program = param ? int(param->Value()) : -1;
    }
    {
        std::lock_guard<std::mutex> hold(mMenusLock);
        if (ok)
            returned->CheckItemAlone(chosen);
        else if (program >= 0 && program < kPrograms)
            set->groupMenus[size_t(program / 10)].CheckItemAlone(program % 10);
    }
    // Returns the index within the group (0 to 9), not the program number. The program number is
    // written through program.
    return chosen;
}

void ProgramNumberPopupMenu::OnMouseDown(int, int, IMouseMod*)
{
    // currentProgram receives the program picked, or the kept one after a refusal.
    doPopupMenu(plug, currentProgram);
    SetDirty(true);
}

bool ProgramNumberPopupMenu::Draw(IGraphics* g)
{
    // Only a transparent fill is drawn, so the control just catches clicks over whatever lies
    // beneath it.
    return g->FillIRect(&COLOR_TRANSPARENT, &mRECT);
}

// ---- bank number ----------------------------------------------------------------------------

BankNumberPopupMenu::BankNumberPopupMenu(IPluginBase* base, PatchLibrarian* libraryIn, IRECT rect, QOR* qor)
    : IControl(base, rect), plug(qor), library(libraryIn)
{
    refreshPatchNames(library, plug, 0);
}

std::shared_ptr<IPopupMenu> BankNumberPopupMenu::menus() const
{
    std::lock_guard<std::mutex> hold(mMenusLock);
    return mMenus;
}

bool BankNumberPopupMenu::refreshPatchNames(PatchLibrarian*, QOR*, int bank)
{
    auto fresh = std::make_shared<IPopupMenu>();
    // In performance mode no item is checked. The return value is false then, and true in single
    // mode, where a check was applied.
    const bool performance = plug && plug->performanceMode;
    if (performance) {
        for (const char* name : kPerformanceBanks) fresh->AddItem(name);
    } else {
        for (const char* name : kProgramBanks) fresh->AddItem(name);
        // A bank of 8 or more, or a negative one, names no item: nothing is checked.
        fresh->CheckItemAlone(std::min(bank, 8));
    }
    std::lock_guard<std::mutex> hold(mMenusLock);
    mMenus = fresh;
    return !performance;
}

int BankNumberPopupMenu::doPopupMenu(QOR*, int& bank)
{
    IGraphics* g = GetGUI();
    if (!g || !plug) return 0;
    std::shared_ptr<IPopupMenu> root = menus();
    IPopupMenu* returned = g->CreateIPopupMenu(root.get(), &mRECT);
    if (!returned) return 0;
    int chosen = -1;
    {
        std::lock_guard<std::mutex> hold(mMenusLock);
        root->CheckItemAlone(-1);
        chosen = returned->GetChosenItemIdx();
    }
    // The bank menu has no submenus, so a valid pick must come back on the root menu itself.
    if (returned != root.get() || chosen < 0 || chosen >= root->GetNItems()) return 0;

    const bool performance = plug->performanceMode;
    const int part = plug->selectedPart;
    if (!performance && !validPart(part)) return 0;
    const int bankParam = performance ? int(kMultiBank) : kMultiPartBank + part;
    // In performance mode the controller sends the performance's bank whatever the part.
    const bool ok = plug->pickBankOrProgram(bankParam, chosen, part);
    // In performance mode nothing is requested or sent after the bank pick.
    if (!performance && ok) {
        if (plug->progBankMode) requestIntoEditor(plug, false, part);
        else plug->sendPatchAndPatternToDevice(part, true, false, false, false, false);
    }
    if (ok) {
        bank = chosen;
        setClamped(mPlug, bankParam, double(chosen));
    } else {
        // Refused: the part keeps its bank, and the menu shows it as a refresh would.
        const IParam* param = mPlug->GetParam(bankParam);
        // A missing parameter falls back to bank 0.
        bank = param ? int(param->Value()) : 0;
    }
    {
        std::lock_guard<std::mutex> hold(mMenusLock);
        root->CheckItemAlone(ok ? chosen : std::min(bank, 8));
    }
    return chosen;
}

void BankNumberPopupMenu::OnMouseDown(int, int, IMouseMod*)
{
    if (!plug) return;
    const int part = plug->selectedPart;
    if (!plug->performanceMode && !validPart(part)) return;
    const int id = plug->performanceMode ? int(kMultiBank) : kMultiPartBank + part;
    const IParam* param = mPlug->GetParam(id);
    // The current bank is read before the menu opens. When no pick is made, currentBank keeps this
    // value, and the push below only repeats it.
    currentBank = param ? int(param->Value()) : 0;
    doPopupMenu(plug, currentBank);
    // Pushes the resulting bank to the GUI's controls for that parameter, whether it was picked or
    // kept.
    if (IGraphics* g = GetGUI()) g->SetParameterFromPlug(id, double(currentBank), false);
    SetDirty(true);
}

bool BankNumberPopupMenu::Draw(IGraphics* g)
{
    // As with the program menu, nothing visible is drawn.
    return g->FillIRect(&COLOR_TRANSPARENT, &mRECT);
}
