// Small builders for stave lists and a terse text form of a stave for comparisons.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "notation/file.h"
#include "notation/score.h"

using namespace vell::notation;

// Copies the voices into a new[] array and hands that raw pointer to the Chord; nothing here
// deletes it. With no voices the pointer is null and the count 0, so no zero-length array is made.
inline Chord* NewChord(int type, bool dotted, std::initializer_list<Voice> voices,
                       std::uint32_t marks = 0) {
    Voice* array = voices.size() ? new Voice[voices.size()] : nullptr;
    int i = 0;
    for (const Voice& v : voices) array[i++] = v;
    return new Chord(array, static_cast<int>(voices.size()), marks, type, dotted);
}

// Builds a chord of one voice. The pitch is narrowed to 16 bits, so it must fit that range.
inline Chord* Note(int type, int pitch = 4, std::int16_t accidentals = 0, bool dotted = false) {
    return NewChord(type, dotted, {Voice{static_cast<std::int16_t>(pitch), accidentals, 0}});
}

// Answers the head, which callers must store: for a null list the new node itself becomes the
// head, as happens with the first item in Stave.
inline ListNode* Append(ListNode* list, Item* item) {
    ListNode* node = NewItemNode(item);
    if (list) LIST_Nconc(list, node);
    return list ? list : node;
}

inline ListNode* Stave(std::initializer_list<Item*> items) {
    ListNode* list = nullptr;
    for (Item* item : items) list = Append(list, item);
    return list;
}

// Counts from 0 along next. The list test comes before each step, so an index past the end gives
// null instead of following a null pointer.
inline ListNode* NodeAt(ListNode* list, int index) {
    for (int i = 0; list && i < index; ++i) list = list->next;
    return list;
}

// Groups first..last (node indices) of a list; answers the list's head.
inline ListNode* GroupRange(ListNode* list, int type, int first, int last) {
    // Both end nodes are looked up before MakeGroup runs, so the indices refer to the list as it
    // was before grouping.
    ListNode* firstNode = NodeAt(list, first);
    ListNode* node = MakeGroup(type, firstNode, NodeAt(list, last), false);
    // When the range starts at node 0 the old head belongs to the group, and the group's node is
    // answered as the head. For a later start, such as 4..5, the head is unchanged.
    return first == 0 ? node : list;
}

// One word per node: c<length>, r<length>, g<type>, K, C, T, M, X; '>' tied forward,
// '<' tied back.
inline std::string Describe(ListNode* list) {
    std::string out;
    for (ListNode* n = list; n; n = n->next) {
        Item* item = ItemAt(n);
        if (!out.empty()) out += ' ';
        switch (item->Kind()) {
            case ItemKind::Chord:
                out += "c" + std::to_string(item->Length());
                break;
            case ItemKind::Rest:
                out += "r" + std::to_string(item->Length());
                break;
            case ItemKind::Group:
                // A group is shown by its type, not its length, unlike chords and rests.
                out += "g" + std::to_string(static_cast<Group*>(item)->type);
                break;
            case ItemKind::Key:
                out += "K";
                break;
            case ItemKind::Clef:
                out += "C";
                break;
            case ItemKind::TimeSignature:
                out += "T";
                break;
            case ItemKind::Metronome:
                out += "M";
                break;
            default:
                out += "X";
                break;
        }
        if (item->IsTimed()) {
            auto* timed = static_cast<TimedItem*>(item);
            // The order is fixed, so an item tied both ways ends in "<>".
            if (timed->tiedBack) out += '<';
            if (timed->tiedForward) out += '>';
        }
    }
    return out;
}

// The bar each top-level stave item was formatted into, as "|"-separated lengths.
inline std::string DescribeBars(Score* score, int stave) {
    std::string out;
    for (ListNode* node = score->bars; node; node = node->next) {
        Bar* bar = BarData(node)->bars[stave];
        // Stops at the first bar that has no entry for this stave, so a stave shorter than the
        // score gives fewer parts.
        if (!bar) break;
        if (!out.empty()) out += " | ";
        std::string words;
        for (ListNode* n = bar->first; n; n = NextTopLevel(n)) {
            Item* item = ItemAt(n);
            if (!words.empty()) words += ' ';
            words += item->Kind() == ItemKind::Rest    ? "r"
                     : item->Kind() == ItemKind::Chord ? "c"
                                                       : "i";
            words += std::to_string(item->Length());
            ListNode* end = n;
            if (item->Kind() == ItemKind::Group) end = static_cast<Group*>(item)->last;
            // The bar's last node may be a member inside a group, which this top-level walk never
            // visits. Comparing the group's own last node as well keeps the walk from running on
            // into the next bar.
            if (n == bar->last || end == bar->last) break;
        }
        out += words;
    }
    return out;
}

inline Score* ReadFromString(const std::string& text) {
    return ReadScoreFromText(text.data(), text.size());
}

// Turns readable text with "\n" line ends into the file's CR LF form.
inline std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Expects bare "\n" input: a line already ending in CR LF would come out with two CRs.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

struct ToolRun {
    int status;
    std::string output;
};

// Runs a shell command with its error stream joined to its output.
inline ToolRun RunCommand(const std::string& command) {
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string output;
    char buffer[4096];
    // Reads to the end before pclose, so a command with much output can't block on a full pipe
    // while we wait for it to exit.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = pclose(pipe);
    // -1 stands for a shell that did not exit normally, which keeps it apart from real exit codes.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Runs the command-line tool.
inline ToolRun RunTool(const std::string& arguments) {
    // The arguments go into the shell line unquoted, so a path with spaces would be split into
    // several words.
    return RunCommand(std::string(VELL_BIN_DIR) + "/vellumtide " + arguments);
}
