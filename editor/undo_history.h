// A view's undo history. A step holds only what its command touched: for each stave the
// run of nodes between two neighbours that the command left alone, and the names, bar
// styles or staves it changed. Doing, undoing and redoing a change are the same swap of
// the live part for the kept one, so node identities survive and older steps still find
// their neighbours.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "notation/score.h"

namespace vell::editor {

// Where each time signature of a stave sits: after which node (null: at the head).
// Formatting moves time signatures to the starts of their bars, so a swap first puts
// them back where the state it leaves had them.
using TimeSignaturePlaces = std::vector<std::pair<ListNode*, ListNode*>>;

class Change {
public:
    virtual ~Change() = default;
    // Exchanges the live state for the kept one.
    virtual void Swap(notation::Score* score) = 0;
    virtual std::size_t Bytes() const = 0;
};

// The nodes of one stave between `left` and `right`, neither of which a command changes.
class StaveRunChange : public Change {
public:
    StaveRunChange(int stave, ListNode* left, ListNode* right, ListNode* kept);
    ~StaveRunChange() override;
    void Swap(notation::Score* score) override;
    std::size_t Bytes() const override;

    int stave;
    ListNode* left;   // null: the head of the stave
    ListNode* right;  // null: the end of the stave
    ListNode* kept;   // detached chain of the state not shown now
    TimeSignaturePlaces livePlaces;
    TimeSignaturePlaces keptPlaces;
};

class StaveNameChange : public Change {
public:
    StaveNameChange(int stave, std::string kept) : stave(stave), kept(std::move(kept)) {}
    void Swap(notation::Score* score) override;
    std::size_t Bytes() const override { return sizeof *this + kept.size(); }
    int stave;
    std::string kept;
};

class BarStyleChange : public Change {
public:
    BarStyleChange(notation::Score* score, int barIndex);
    void Swap(notation::Score* score) override;
    std::size_t Bytes() const override { return sizeof *this + 4 * starts.size(); }
    int barIndex;
    std::vector<std::int16_t> starts, ends;
};

// A stave added (present) or taken away (absent) as a whole, with its name.
class StavePresenceChange : public Change {
public:
    StavePresenceChange(int index, bool presentNow);
    ~StavePresenceChange() override;
    void Swap(notation::Score* score) override;
    std::size_t Bytes() const override;
    int index;
    bool present;
    ListNode* list = nullptr;  // held while absent
    std::string name;
};

struct Step {
    std::vector<std::unique_ptr<Change>> changes;
    std::size_t bytes = 0;
};

class UndoHistory {
public:
    // Older steps go first once the kept steps take more than this.
    static constexpr std::size_t MEMORY_BOUND = 32u << 20;

    void Push(std::unique_ptr<Step> step);
    bool CanUndo() const { return position_ > 0; }
    bool CanRedo() const { return position_ < steps_.size(); }
    void Undo(notation::Score* score);
    void Redo(notation::Score* score);
    // The state a save wrote; undoing or redoing back to it is unmodified again.
    void MarkSaved() { saved_ = static_cast<long>(position_); }
    bool AtSavedState() const { return saved_ == static_cast<long>(position_); }
    std::size_t Count() const { return steps_.size(); }
    std::size_t Bytes() const { return bytes_; }
    void Clear();

private:
    std::vector<std::unique_ptr<Step>> steps_;
    std::size_t position_ = 0;  // steps before it are done
    long saved_ = 0;            // -1 when the saved state is no longer in the history
    std::size_t bytes_ = 0;
};

// Builds one step around a command. Cover each part before the command changes it; the
// covered nodes are replaced by copies at once (the command then works on the copies),
// so a command refused after covering is rolled back exactly.
class StepRecorder {
public:
    explicit StepRecorder(notation::Score* score) : score_(score) {}
    ~StepRecorder();
    StepRecorder(const StepRecorder&) = delete;
    StepRecorder& operator=(const StepRecorder&) = delete;

    // The whole items from `first` to `last` of a stave, widened to whole groups, split
    // notes and the far ends of their slurs; null `first` covers the gap after `after`.
    void CoverRange(int stave, ListNode* first, ListNode* last);
    void CoverGap(int stave, ListNode* after);
    void CoverFrom(int stave, ListNode* first);  // to the end of the stave
    void CoverStave(int stave);
    void CoverName(int stave);
    void CoverBarStyles(int barIndex);
    // After the command has added a stave at `index` or before it takes one away.
    void StaveAdded(int index);
    void StaveRemoved(int index, ListNode* list, const std::string& name);

    // The copy standing for a covered node now (the node itself when not covered).
    ListNode* Map(ListNode* node) const;
    bool Covers(int stave) const;
    // The staves whose items a covered run holds.
    std::vector<int> CoveredStaves() const;

    // The step, or null when nothing was covered; the recorder is spent.
    std::unique_ptr<Step> Finish();
    // Puts every covered part back as it was.
    void Rollback();

private:
    struct Run {
        int stave;
        ListNode* left;
        ListNode* right;
        ListNode* originals;
        TimeSignaturePlaces places;
    };
    void CoverWidened(int stave, ListNode* first, ListNode* last);

    notation::Score* score_;
    std::vector<Run> runs_;
    std::vector<std::unique_ptr<Change>> others_;
    std::unordered_map<ListNode*, ListNode*> map_;
    bool done_ = false;
};

// Where the time signatures of a stave sit now.
TimeSignaturePlaces TimeSignaturePlacesOf(ListNode* head);
// Copies first..last into a new detached chain: tie flags, group bounds and tupled values,
// and the slurs and hairpins whose both ends lie inside. `map` receives original -> copy.
ListNode* CopyChain(ListNode* first, ListNode* last,
                    std::unordered_map<ListNode*, ListNode*>* map = nullptr);
// Approximate heap bytes of a detached chain.
std::size_t ChainBytes(ListNode* chain);

// Gives `score` new staves (lists and names), keeping the items, the view position, the
// selection record and the bar styles of the staves that remain (`oldIndexOf` gives the
// old index of each new stave, -1 for a new one).
void RebuildScoreStaves(notation::Score* score, const std::vector<ListNode*>& lists,
                        const std::vector<std::string>& names, const std::vector<int>& oldIndexOf);

}  // namespace vell::editor
