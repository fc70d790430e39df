/*
 * Records editing commands as steps and undoes or redoes them by exchanging node chains. A
 * recorder cuts the nodes a command will touch out of the stave and links copies in their place,
 * so the command edits the copies while the originals wait in a run. Finishing turns the runs,
 * then the name, bar style and stave changes, into one step that owns the state not shown. Undo
 * walks a step's changes backwards and redo forwards, and both call the same swap, so older steps
 * still find their neighbours by pointer. Covering has to come before the edit, and a recorder
 * dropped without being finished puts the score back.
 */
#include "editor/undo_history.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "editor/stave_walk.h"

namespace vell::editor {

using namespace vell::notation;

namespace {

// Null for a missing node as well as for an untimed item, so callers can ask about a neighbour
// without checking for the end of the list.
TimedItem* TimedAt(ListNode* node) {
    if (!node) return nullptr;
    Item* item = ItemAt(node);
    return item->IsTimed() ? static_cast<TimedItem*>(item) : nullptr;
}

bool Tied(ListNode* node) {
    TimedItem* timed = TimedAt(node);
    return timed && (timed->tiedForward || timed->tiedBack);
}

bool TiedBack(ListNode* node) {
    TimedItem* timed = TimedAt(node);
    return timed && timed->tiedBack;
}

// Sets the position, tie flags and tupled values itself instead of counting on Clone for them. A
// group's member bounds are left to CopyChain, which knows the copied nodes. A null result makes
// CopyChain leave the item out.
Item* CopyItem(Item* item) {
    Item* copy = item->Clone();
    if (!copy) return nullptr;
    copy->x = item->x;
    if (item->IsTimed()) {
        auto* from = static_cast<TimedItem*>(item);
        auto* to = static_cast<TimedItem*>(copy);
        to->tiedForward = from->tiedForward;
        to->tiedBack = from->tiedBack;
    }
    if (item->Kind() == ItemKind::Group) {
        auto* from = static_cast<Group*>(item);
        auto* to = static_cast<Group*>(copy);
        to->tupledLength = from->tupledLength;
        to->tupledCount = from->tupledCount;
        // The copy will be edited and placed anew, so it must not pass as already laid out.
        to->layoutValid = 0;
    }
    return copy;
}

// Puts each time signature back after the node it followed.
void RestorePlaces(Score* score, int stave, const TimeSignaturePlaces& places) {
    // The places come in list order, so an anchor that is itself a time signature is back in place
    // before the one that follows it.
    for (const auto& [node, after] : places) {
        // A null anchor matches any node without a predecessor, so the head is compared too before
        // the node counts as already placed.
        if (node->prev == after && (after || score->staves[stave] == node)) continue;
        ListNode*& head = score->staves[static_cast<std::size_t>(stave)];
        if (head == node) head = node->next;
        if (node->prev) node->prev->next = node->next;
        if (node->next) node->next->prev = node->prev;
        // AttachChain links a whole chain; with both links cleared the node is a chain of one and
        // drags no old neighbours along.
        node->prev = node->next = nullptr;
        AttachChain(score, stave, after, node);
    }
}

// An estimate for the history's memory bound: a flat 96, the voices or the text with its
// terminator, and 32 for each indication. A chord with two voices and one slur end counts as 96 +
// 2 * sizeof(Voice) + 32.
std::size_t ItemBytes(Item* item) {
    std::size_t bytes = 96;
    if (item->Kind() == ItemKind::Chord)
        bytes += sizeof(Voice) *
                 static_cast<std::size_t>(std::max<int>(0, static_cast<Chord*>(item)->voiceCount));
    if (item->Kind() == ItemKind::Text) bytes += std::strlen(static_cast<Text*>(item)->string) + 1;
    return bytes + 32 * static_cast<std::size_t>(IndicationCount(item));
}

// Widens first..last to whole groups, whole split notes and the far ends of the slurs and
// hairpins of its items, so that no neighbour of the run is ever merged away or changed.
void Widen(ListNode*& first, ListNode*& last) {
    // One widening can call for another, such as a slur end that lies inside a group, so the rules
    // run again until a pass changes nothing. The run only grows within a finite list, so this
    // ends. Both nodes must be set, with `last` reachable from `first`.
    for (bool changed = true; changed;) {
        changed = false;
        if (ListNode* g = EnclosingGroupNode(first)) {
            first = g;
            changed = true;
        }
        if (ListNode* g = EnclosingGroupNode(last)) {
            Group* group = static_cast<Group*>(ItemAt(g));
            if (group->last && group->last != last) {
                last = group->last;
                changed = true;
            }
        }
        if (IsGroupNode(last) && ItemEnd(last) != last) {
            last = ItemEnd(last);
            changed = true;
        }
        // A predecessor tied in either direction is taken in, also when it is the last part of an
        // earlier split. That part disappears when the stave is rejoined, and a run's left
        // neighbour has to outlive that. Each pass moves one node, and the loop walks back to the
        // first part.
        if (first->prev && (Tied(first->prev) || TiedBack(first))) {
            first = first->prev;
            changed = true;
        }
        ListNode* right = last->next;
        // An item tied back, or one inside a group, cannot be the right neighbour; taking the end
        // of the item keeps a group in one piece.
        if (right && (TiedBack(right) || (TimedAt(last) && TimedAt(last)->tiedForward) ||
                      EnclosingGroupNode(right))) {
            last = ItemEnd(right);
            changed = true;
        }
        // The far ends of slurs and hairpins come along.
        std::unordered_set<Item*> inside;
        for (ListNode* n = first;; n = n->next) {
            inside.insert(ItemAt(n));
            if (n == last) break;
        }
        // Owners of partner records outside the run. They are looked for to the left first and
        // what remains to the right, and each hit moves the bound out to it. With a slur from item
        // 2 to item 7, a run of 5 to 7 becomes 2 to 7.
        std::unordered_set<Item*> wanted;
        for (ListNode* n = first;; n = n->next) {
            for (ListNode* r = ItemAt(n)->indications; r; r = r->next) {
                const Indication* record = LIST_Payload<Indication>(r);
                if (record->partner && !inside.count(record->partner->owner))
                    wanted.insert(record->partner->owner);
            }
            if (n == last) break;
        }
        for (ListNode* n = first->prev; n && !wanted.empty(); n = n->prev)
            if (wanted.erase(ItemAt(n))) {
                first = n;
                changed = true;
            }
        for (ListNode* n = last->next; n && !wanted.empty(); n = n->next)
            if (wanted.erase(ItemAt(n))) {
                last = n;
                changed = true;
            }
    }
}

}  // namespace

// Entries are in list order, as RestorePlaces needs. For a note N followed by time signatures T
// and U the result is (T, N), (U, T).
TimeSignaturePlaces TimeSignaturePlacesOf(ListNode* head) {
    TimeSignaturePlaces places;
    for (ListNode* n = head; n; n = n->next) {
        if (!IsItemOfKind(n, ItemKind::TimeSignature)) continue;
        // Split parts merge into their first part when rejoined; anchor on that.
        ListNode* after = n->prev;
        while (after && TiedBack(after)) after = after->prev;
        // With a note split into P and Q and a time signature after Q, the anchor recorded is P.
        places.emplace_back(n, after);
    }
    return places;
}

// Works in two passes: the first clones the items and links them, the second sets what points from
// one item to another, since a target may come later in the chain than the item that refers to it.
ListNode* CopyChain(ListNode* first, ListNode* last,
                    std::unordered_map<ListNode*, ListNode*>* nodeMap) {
    if (!first) return nullptr;
    std::unordered_map<ListNode*, ListNode*> local;
    std::unordered_map<ListNode*, ListNode*>& map = nodeMap ? *nodeMap : local;
    // Indications name their partner by item and not by node, so the second pass needs this map
    // beside the node map.
    std::unordered_map<Item*, Item*> items;
    ListNode* chainFirst = nullptr;
    ListNode* chainLast = nullptr;
    for (ListNode* n = first;; n = n->next) {
        Item* copy = CopyItem(ItemAt(n));
        if (copy) {
            ListNode* node = NewItemNode(copy);
            if (chainLast)
                InsertNodeAfter(node, chainLast);
            else
                chainFirst = node;
            chainLast = node;
            map[n] = node;
            items[ItemAt(n)] = copy;
        }
        if (n == last || !n->next) break;
    }
    for (ListNode* n = first;; n = n->next) {
        Item* item = ItemAt(n);
        if (item->Kind() == ItemKind::Group && map.count(n)) {
            auto* from = static_cast<Group*>(item);
            auto* to = static_cast<Group*>(ItemAt(map[n]));
            // A member that was not copied gives a null bound, never a pointer back into the
            // original chain.
            to->first = map.count(from->first) ? map[from->first] : nullptr;
            to->last = map.count(from->last) ? map[from->last] : nullptr;
        }
        for (ListNode* r = item->indications; r; r = r->next) {
            const Indication* record = LIST_Payload<Indication>(r);
            // Both ends of a pair hold a record; acting on the start alone adds the pair once. A
            // pair with one end outside the chain is dropped.
            if (!record->isStart || !record->partner) continue;
            auto start = items.find(item);
            auto end = items.find(record->partner->owner);
            if (start != items.end() && end != items.end())
                AddIndicationPair(start->second, end->second,
                                  static_cast<IndicationKind>(record->kind));
        }
        if (n == last || !n->next) break;
    }
    return chainFirst;
}

std::size_t ChainBytes(ListNode* chain) {
    std::size_t bytes = 0;
    for (ListNode* n = chain; n; n = n->next) bytes += 32 + ItemBytes(ItemAt(n));
    return bytes;
}

// ---- changes -------------------------------------------------------------------------

StaveRunChange::StaveRunChange(int s, ListNode* l, ListNode* r, ListNode* k)
    : stave(s), left(l), right(r), kept(k) {}

// The kept chain belongs to the change: the originals while the step is done, the command's copies
// while it is undone.
StaveRunChange::~StaveRunChange() {
    DestroyChain(kept);
}

std::size_t StaveRunChange::Bytes() const {
    return sizeof *this + ChainBytes(kept) +
           sizeof(TimeSignaturePlaces::value_type) * (livePlaces.size() + keptPlaces.size());
}

// Brings the stave back to the form it had when recorded, cuts out the nodes between the
// neighbours, links the kept chain there and keeps what was cut. Calling it again reverses it.
void StaveRunChange::Swap(Score* score) {
    ListNode*& head = score->staves[static_cast<std::size_t>(stave)];
    // Formatting may have split notes since; neighbours are never a split's second part.
    RejoinStave(&head);
    // A time signature that formatting carried over a neighbour would otherwise be cut out with
    // the run or left behind by it.
    RestorePlaces(score, stave, livePlaces);
    ListNode* first = left ? left->next : head;
    ListNode* last = nullptr;
    // For an empty run `first` is already `right`, so `last` stays null and nothing is detached.
    // That is the case when an insertion into a gap is redone.
    for (ListNode* n = first; n && n != right; n = n->next) last = n;
    // The walk reached the end of the stave without meeting `right`. Cutting here would take the
    // whole rest of the stave, so the kept chain stays where it is.
    if (right && last && last->next != right) {
        std::fprintf(stderr, "undo: stave %d no longer holds the step's neighbours\n", stave);
        return;
    }
    ListNode* live = nullptr;
    if (last) {
        // DetachChain knows nothing of the score, so a run at the head has to hand the head on
        // first.
        if (!left) head = right;
        live = DetachChain(first, last);
    }
    AttachChain(score, stave, left, kept);
    kept = live;
    // The places go with their chains. They cover the whole stave, so the second RestorePlaces
    // also sets the time signatures outside the run as this state had them.
    std::swap(livePlaces, keptPlaces);
    RestorePlaces(score, stave, livePlaces);
    ResetStaveFormatting(score, stave);
    score->laidOut = 0;
}

void StaveNameChange::Swap(Score* score) {
    // A copy, taken before SetStaveName replaces the live name.
    std::string live = score->staveNames[static_cast<std::size_t>(stave)];
    SetStaveName(score, stave, kept.c_str());
    kept = std::move(live);
}

// Takes the styles of one bar across all staves, so it has to be made before the command changes
// them. A missing bar leaves the vectors empty, and Swap then finds their size unequal to the
// stave count.
BarStyleChange::BarStyleChange(Score* score, int index) : barIndex(index) {
    ListNode* node = BarNodeAt(score, index);
    if (!node) return;
    const BarNodeData* data = BarData(node);
    starts.assign(data->startStyles, data->startStyles + score->staveCount);
    ends.assign(data->endStyles, data->endStyles + score->staveCount);
}

void BarStyleChange::Swap(Score* score) {
    ListNode* node = BarNodeAt(score, barIndex);
    // The styles are stored by stave number, so they fit only a score with as many staves as when
    // they were taken.
    if (!node || starts.size() != static_cast<std::size_t>(score->staveCount)) return;
    BarNodeData* data = BarData(node);
    for (int s = 0; s < score->staveCount; ++s) {
        std::swap(data->startStyles[s], starts[static_cast<std::size_t>(s)]);
        std::swap(data->endStyles[s], ends[static_cast<std::size_t>(s)]);
        // A stave's bar item holds the two styles as well and has to agree with the bar node.
        if (Bar* bar = data->bars[s]) {
            bar->startStyle = data->startStyles[s];
            bar->endStyle = data->endStyles[s];
        }
    }
    score->laidOut = 0;
}

StavePresenceChange::StavePresenceChange(int i, bool presentNow) : index(i), present(presentNow) {}

StavePresenceChange::~StavePresenceChange() {
    // While the stave is present its list belongs to the score; only an absent stave's list is
    // owned here.
    if (!present) DestroyChain(list);
}

std::size_t StavePresenceChange::Bytes() const {
    return sizeof *this + name.size() + (present ? 0 : ChainBytes(list));
}

// Writes the stave arrays anew with the stave left out or put in. With three staves and an absent
// one at index 1, the old indexes become 0, -1, 1, 2; taking that stave away again gives 0, 2, 3
// from the four.
void StavePresenceChange::Swap(Score* score) {
    std::vector<ListNode*> lists;
    std::vector<std::string> names;
    std::vector<int> oldIndex;
    const int n = score->staveCount;
    for (int s = 0; s < n; ++s) {
        if (present && s == index) continue;
        if (!present && s == index) {
            lists.push_back(list);
            names.push_back(name);
            oldIndex.push_back(-1);
        }
        lists.push_back(score->staves[static_cast<std::size_t>(s)]);
        names.push_back(score->staveNames[static_cast<std::size_t>(s)]);
        oldIndex.push_back(s);
    }
    // The loop above stops short of an index at or past the end, so such a stave is appended here.
    if (!present && index >= n) {
        lists.push_back(list);
        names.push_back(name);
        oldIndex.push_back(-1);
    }
    // The list and name are read before the rebuild replaces the score's arrays. In the other
    // direction the score takes the list over, so the pointer is dropped.
    if (present) {
        list = score->staves[static_cast<std::size_t>(index)];
        name = score->staveNames[static_cast<std::size_t>(index)];
    } else {
        list = nullptr;
    }
    present = !present;
    RebuildScoreStaves(score, lists, names, oldIndex);
}

// ---- the history --------------------------------------------------------------------

void UndoHistory::Push(std::unique_ptr<Step> step) {
    if (!step) return;
    // A new step replaces the undone ones. Destroying them frees the chains they keep.
    while (steps_.size() > position_) {
        bytes_ -= steps_.back()->bytes;
        steps_.pop_back();
    }
    // The saved state lay among the steps just dropped. Saved at 5 and undone to 3, a new step
    // makes it unreachable.
    if (saved_ > static_cast<long>(position_)) saved_ = -1;
    bytes_ += step->bytes;
    steps_.push_back(std::move(step));
    ++position_;
    // The newest step stays even when it alone exceeds the bound, so the last command can still be
    // undone.
    while (bytes_ > MEMORY_BOUND && steps_.size() > 1) {
        bytes_ -= steps_.front()->bytes;
        steps_.erase(steps_.begin());
        --position_;
        // Positions shift down with the erased step, so a saved 3 becomes 2. A saved 0 was the
        // state before that step and can no longer be reached.
        saved_ = saved_ > 0 ? saved_ - 1 : -1;
    }
}

void UndoHistory::Undo(Score* score) {
    if (!CanUndo()) return;
    Step& step = *steps_[--position_];
    // Last change first, because a later change may have shifted the stave numbers that an earlier
    // one was recorded with.
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it) (*it)->Swap(score);
}

void UndoHistory::Redo(Score* score) {
    if (!CanRedo()) return;
    Step& step = *steps_[position_++];
    for (auto& change : step.changes) change->Swap(score);
}

void UndoHistory::Clear() {
    steps_.clear();
    position_ = 0;
    // No state counts as saved until MarkSaved is called again.
    saved_ = -1;
    bytes_ = 0;
}

// ---- recording ----------------------------------------------------------------------

StepRecorder::~StepRecorder() {
    if (!done_) Rollback();
}

bool StepRecorder::Covers(int stave) const {
    return std::any_of(runs_.begin(), runs_.end(), [&](const Run& r) { return r.stave == stave; });
}

std::vector<int> StepRecorder::CoveredStaves() const {
    std::vector<int> staves;
    for (const Run& run : runs_) staves.push_back(run.stave);
    return staves;
}

ListNode* StepRecorder::Map(ListNode* node) const {
    auto it = map_.find(node);
    return it == map_.end() ? node : it->second;
}

void StepRecorder::CoverGap(int stave, ListNode* after) {
    // A null first node marks a gap, and the last argument then carries the node before it.
    CoverRange(stave, nullptr, after);
}

void StepRecorder::CoverFrom(int stave, ListNode* first) {
    if (!first) return CoverGap(stave, LIST_Last(score_->staves[static_cast<std::size_t>(stave)]));
    CoverRange(stave, first, LIST_Last(first));
}

void StepRecorder::CoverStave(int stave) {
    ListNode* head = score_->staves[static_cast<std::size_t>(stave)];
    if (!head) return CoverGap(stave, nullptr);
    CoverRange(stave, head, LIST_Last(head));
}

void StepRecorder::CoverRange(int stave, ListNode* first, ListNode* last) {
    // The first range on a stave starts its run; later ones extend that run, so a step never holds
    // two runs for one stave.
    if (!Covers(stave)) return CoverWidened(stave, first, last);
    // One run per stave: take in the live nodes from the new range up to the run, which
    // lay outside it and so are untouched; the run's copies stay as the command left them.
    Run& run =
        *std::find_if(runs_.begin(), runs_.end(), [&](const Run& r) { return r.stave == stave; });
    ListNode* head = score_->staves[static_cast<std::size_t>(stave)];
    // Positions in the live list, needed to tell which side of the run a node lies on. The nodes
    // passed in must be in the live stave, not originals already replaced, or the lookup throws.
    std::unordered_map<ListNode*, long> index;
    long count = 0;
    for (ListNode* n = head; n; n = n->next) index[n] = count++;
    auto at = [&](ListNode* n, long none) { return n ? index.at(n) : none; };
    // With the left neighbour at 2 and the right one at 6 the run is 3 to 5. A null left gives 0,
    // a null right the last position.
    const long runLo = at(run.left, -1) + 1;
    const long runHi = at(run.right, count) - 1;
    if (!first) {
        // A gap next to the run: its neighbour is taken in, whole.
        first = last ? last : head;
        last = first;
        if (!first) return;
    }
    Widen(first, last);
    // If the run holds 3 to 5 and the new range widens to 1 to 4, nodes 1 and 2 are taken in on
    // the left and nothing on the right.
    const long lo = at(first, 0);
    const long hi = at(last, count - 1);
    auto nodeAt = [&](long i) {
        ListNode* n = head;
        for (long k = 0; n && k < i; ++k) n = n->next;
        return n;
    };
    // Puts copies in place of from..to and moves the run's neighbour outwards. The originals are
    // joined on the side they came from, so the kept chain stays in stave order.
    auto takeIn = [&](ListNode* from, ListNode* to, bool onTheLeft) {
        ListNode* before = from->prev;
        ListNode* after = to->next;
        ListNode* copies = CopyChain(from, to, &map_);
        if (!before) score_->staves[static_cast<std::size_t>(stave)] = after;
        ListNode* originals = DetachChain(from, to);
        AttachChain(score_, stave, before, copies);
        if (onTheLeft) {
            run.left = before;
            if (run.originals) LIST_Nconc(originals, run.originals);
            run.originals = originals;
        } else {
            run.right = after;
            if (run.originals)
                LIST_Nconc(run.originals, originals);
            else
                run.originals = originals;
        }
    };
    if (lo < runLo) takeIn(nodeAt(lo), nodeAt(runLo - 1), true);
    if (hi > runHi) {
        const long from = runHi + 1;
        takeIn(nodeAt(from), nodeAt(hi), false);
    }
    // A selection names its gaps by the node before them, and that node may just have left the
    // stave. Map gives its copy, or the node itself if it was not covered.
    Selection& selection = score_->selection;
    if (selection.valid && selection.stave == stave) {
        selection.start.after = Map(selection.start.after);
        selection.end.after = Map(selection.end.after);
    }
    ResetStaveFormatting(score_, stave);
    score_->laidOut = 0;
}

void StepRecorder::CoverWidened(int stave, ListNode* first, ListNode* last) {
    ListNode*& head = score_->staves[static_cast<std::size_t>(stave)];
    // The time signatures are noted before a node is replaced, so the places name the originals,
    // the nodes an undo brings back.
    Run run{stave, nullptr, nullptr, nullptr, TimeSignaturePlacesOf(head)};
    if (!first) {
        // A gap: nothing is copied unless a neighbour could be merged away or the gap
        // lies inside a group; then the neighbouring item is covered instead.
        ListNode* left = last;
        ListNode* right = left ? left->next : head;
        // A group node on the left means the gap lies before its first member, and a member other
        // than the last means it lies between members. After the last member the gap is outside
        // the group.
        const bool leftSafe =
            !left || (!Tied(left) && !IsGroupNode(left) &&
                      !(EnclosingGroupNode(left) && ItemEnd(EnclosingGroupNode(left)) != left));
        const bool rightSafe = !right || (!TiedBack(right) && !EnclosingGroupNode(right));
        if (!leftSafe || !rightSafe) {
            ListNode* node = left ? left : right;
            // With a node given, the call takes the copying path below, so this recurses once at
            // most.
            return CoverWidened(stave, node, node);
        }
        run.left = left;
        run.right = right;
        // The run keeps no originals. Whatever the command inserts between the two neighbours is
        // what an undo takes out.
        runs_.push_back(run);
        ResetStaveFormatting(score_, stave);
        score_->laidOut = 0;
        return;
    }
    Widen(first, last);
    // Both neighbours are read now, since detaching cuts the outer links.
    run.left = first->prev;
    run.right = last->next;
    ListNode* copies = CopyChain(first, last, &map_);
    if (!run.left) head = run.right;
    run.originals = DetachChain(first, last);
    AttachChain(score_, stave, run.left, copies);
    ResetStaveFormatting(score_, stave);
    score_->laidOut = 0;
    // The selection follows the copies.
    Selection& selection = score_->selection;
    if (selection.valid && selection.stave == stave) {
        selection.start.after = Map(selection.start.after);
        selection.end.after = Map(selection.end.after);
    }
    runs_.push_back(run);
}

void StepRecorder::CoverName(int stave) {
    others_.push_back(std::make_unique<StaveNameChange>(
        stave, score_->staveNames[static_cast<std::size_t>(stave)]));
}

void StepRecorder::CoverBarStyles(int barIndex) {
    others_.push_back(std::make_unique<BarStyleChange>(score_, barIndex));
}

void StepRecorder::StaveAdded(int index) {
    // Nothing to keep yet: the list and name are fetched when an undo takes the stave away.
    others_.push_back(std::make_unique<StavePresenceChange>(index, true));
}

// The change takes the list over and destroys it if dropped while the stave is absent, so the
// command must not free it.
void StepRecorder::StaveRemoved(int index, ListNode* list, const std::string& name) {
    auto change = std::make_unique<StavePresenceChange>(index, false);
    change->list = list;
    change->name = name;
    others_.push_back(std::move(change));
}

std::unique_ptr<Step> StepRecorder::Finish() {
    // Set before the early return too, so that the destructor does not roll back a finished
    // recorder.
    done_ = true;
    if (runs_.empty() && others_.empty()) return nullptr;
    auto step = std::make_unique<Step>();
    for (Run& run : runs_) {
        auto change =
            std::make_unique<StaveRunChange>(run.stave, run.left, run.right, run.originals);
        change->keptPlaces = std::move(run.places);
        change->livePlaces =
            TimeSignaturePlacesOf(score_->staves[static_cast<std::size_t>(run.stave)]);
        // Measured once. The history adds and subtracts this stored figure, even though a swap may
        // leave a chain of another size in the change.
        step->bytes += change->Bytes();
        step->changes.push_back(std::move(change));
    }
    for (auto& other : others_) {
        step->bytes += other->Bytes();
        step->changes.push_back(std::move(other));
    }
    runs_.clear();
    others_.clear();
    return step;
}

void StepRecorder::Rollback() {
    done_ = true;
    // The same order as undoing a finished step: the other changes first, then the runs, each
    // backwards.
    for (auto it = others_.rbegin(); it != others_.rend(); ++it) (*it)->Swap(score_);
    others_.clear();
    for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) {
        StaveRunChange change(it->stave, it->left, it->right, it->originals);
        change.livePlaces =
            TimeSignaturePlacesOf(score_->staves[static_cast<std::size_t>(it->stave)]);
        change.keptPlaces = it->places;
        change.Swap(score_);  // the copies end up kept, and go with the change
    }
    runs_.clear();
}

// ---- rebuilding the stave arrays -----------------------------------------------------------

void RebuildScoreStaves(Score* score, const std::vector<ListNode*>& lists,
                        const std::vector<std::string>& names, const std::vector<int>& oldIndexOf) {
    const int n = static_cast<int>(lists.size());
    // Styles per bar index, taken before the old layout goes.
    std::vector<std::vector<std::pair<std::int16_t, std::int16_t>>> styles;
    for (ListNode* node = score->bars; node; node = node->next) {
        const BarNodeData* data = BarData(node);
        std::vector<std::pair<std::int16_t, std::int16_t>> row;
        for (int s = 0; s < n; ++s) {
            // A new stave has no styles of its own and borrows those of stave 0. For old indexes
            // 0, -1, 1 the middle stave gets the same bar styles as the first.
            const int old = oldIndexOf[static_cast<std::size_t>(s)] >= 0
                                ? oldIndexOf[static_cast<std::size_t>(s)]
                                : 0;
            row.emplace_back(old < score->staveCount ? data->startStyles[old] : 0,
                             old < score->staveCount ? data->endStyles[old] : 0);
        }
        styles.push_back(std::move(row));
    }
    Score* fresh = CreateScore(n, lists.data());
    for (int s = 0; s < n; ++s) SetStaveName(fresh, s, names[static_cast<std::size_t>(s)].c_str());
    std::size_t j = 0;
    // Bars are matched by index. The new layout may have more or fewer than the old one, so the
    // copy stops at the shorter of the two.
    for (ListNode* node = fresh->bars; node && j < styles.size(); node = node->next, ++j) {
        BarNodeData* data = BarData(node);
        for (int s = 0; s < n; ++s) {
            data->startStyles[s] = styles[j][static_cast<std::size_t>(s)].first;
            data->endStyles[s] = styles[j][static_cast<std::size_t>(s)].second;
            if (Bar* bar = data->bars[s]) {
                bar->startStyle = data->startStyles[s];
                bar->endStyle = data->endStyles[s];
            }
        }
    }
    fresh->firstShownBar = score->firstShownBar;
    fresh->selection = score->selection;
    // The contents change places so that pointers to `score` stay good. `fresh` now holds the old
    // arrays, and its items live on in the new ones, so it is destroyed without them.
    std::swap(*score, *fresh);
    DestroyScore(fresh, false);
}

}  // namespace vell::editor
