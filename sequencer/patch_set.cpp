#include "sequencer/patch_set.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "midi/whole_file.h"
#include "platform/kernel.h"
#include "sequencer/patch_map.h"

namespace vell::sequencer {

const char PATCH_SET_TAG[] = "#!VELL_SEQ_PATCH_SET";
const char NEW_PATCH_SET_NAME[] = "New Patch Set";

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsSpaceOrControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
}

// Reads the file's text the way its format is laid out: words, decimal numbers and the
// rest of a line.
class PatchSetScanner {
public:
    explicit PatchSetScanner(std::string_view text) : text_(text) {}

    void SkipSpace() {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    }
    // White space and control characters, up to the end of the line.
    void SkipSpaceAndControlsOnLine() {
        while (pos_ < text_.size() && text_[pos_] != '\n' && IsSpaceOrControl(text_[pos_])) ++pos_;
    }
    bool AtLineEnd() const { return pos_ < text_.size() && text_[pos_] == '\n'; }
    void PassLineEnd() { ++pos_; }
    std::string_view Word() {
        SkipSpace();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }
    // A decimal number after any white space, as the C library reads "%d"; false (and
    // nothing taken) when there is none. Values past the int range are held at its ends.
    bool Number(long long* value) {
        std::size_t p = pos_;
        while (p < text_.size() && IsSpace(text_[p])) ++p;
        bool negative = false;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
        const std::size_t digits = p;
        long long v = 0;
        for (; p < text_.size() && text_[p] >= '0' && text_[p] <= '9'; ++p)
            if (v < 10000000000LL) v = v * 10 + (text_[p] - '0');
        if (p == digits) return false;
        *value = negative ? -v : v;
        pos_ = p;
        return true;
    }
    // The rest of the line without its line end (LF, or CR LF), at most `limit` characters
    // kept; the line end is passed.
    std::string RestOfLine(std::size_t limit) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        std::size_t end = pos_;
        if (end > start && text_[end - 1] == '\r') --end;
        if (pos_ < text_.size()) ++pos_;
        return std::string(text_.substr(start, std::min(end - start, limit)));
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::string JoinPath(const std::string& folder, const std::string& name) {
    return (folder.empty() ? std::string(".") : folder) + "/" + name;
}

}  // namespace

std::unique_ptr<PatchSet> CreatePatchSet() {
    return std::make_unique<PatchSet>();
}

std::unique_ptr<PatchSet> ParsePatchSet(std::string_view text) {
    PatchSetScanner in(text);
    if (in.Word() != PATCH_SET_TAG) return nullptr;
    auto set = CreatePatchSet();
    // The name is the rest of the tag's line, or else the whole next line: a blank one
    // is an empty name, so the lines after it keep their places.
    in.SkipSpaceAndControlsOnLine();
    if (in.AtLineEnd()) {
        in.PassLineEnd();
        in.SkipSpaceAndControlsOnLine();
    }
    set->name = in.RestOfLine(PATCH_SET_NAME_LIMIT);
    long long value = 0;
    if (!in.Number(&value)) return set;
    set->isPercussion = value != 0 ? 1 : 0;
    in.SkipSpace();
    while (in.Number(&value)) {
        // Line ends too: a number without a name takes the next line as its name.
        in.SkipSpace();
        std::string name = in.RestOfLine(PATCH_NAME_LIMIT);
        if (value >= 0 && value < PATCH_NUMBERS) set->names[value] = std::move(name);
    }
    return set;
}

std::unique_ptr<PatchSet> ReadPatchSet(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return nullptr;
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    auto set = ParsePatchSet(text);
    if (set) set->fileName = path;
    return set;
}

std::string PatchSetText(const PatchSet& set) {
    std::string text = std::string(PATCH_SET_TAG) + "\n" + set.name + "\n" +
                       std::to_string(set.isPercussion) + "\n";
    // An empty name has no line: the reader would take the next line as its name.
    for (int n = 0; n < PATCH_NUMBERS; ++n)
        if (set.names[n] && !set.names[n]->empty())
            text += std::to_string(n) + "\t" + *set.names[n] + "\n";
    return text;
}

bool WritePatchSet(const PatchSet& set, const std::string& path) {
    return midi::SaveWholeFile(path.c_str(), midi::WithCrLf(PatchSetText(set))) == 0;
}

void SetName(PatchSet& set, int number, const char* name) {
    if (number < 0 || number >= PATCH_NUMBERS) return;
    if (name)
        set.names[number] = std::string(name);
    else
        set.names[number].reset();
}

std::string CreatePatchSetFile(const std::string& seqDir) {
    SeedRandom(static_cast<unsigned>(std::time(nullptr)));
    const std::string path = CreateNumberedFile(seqDir, "pset", ".pat");
    if (path.empty()) return std::string();
    return std::filesystem::path(path).filename();
}

std::string ShippedPatchSetFolder() {
    std::string exe(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (n <= 0) return std::string();
    exe.resize(static_cast<std::size_t>(n));
    const std::filesystem::path folder = std::filesystem::path(exe).parent_path();
    if (folder.empty()) return std::string();
    return folder.native() + "/../share/vellumtide/patches";
}

void PatchSetList::Load(const std::vector<std::string>& folders) {
    std::set<std::string> taken;
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        std::set<std::string> found;
        for (const std::string& name : FindFiles(folder.c_str(), "*.pat")) {
            if (taken.count(name)) continue;
            auto set = ReadPatchSet(JoinPath(folder, name));
            if (!set) continue;
            set->fileName = name;
            set->folder = folder;
            found.insert(name);
            Append(std::move(set));
        }
        taken.insert(found.begin(), found.end());
    }
}

PatchSet* PatchSetList::Append(std::unique_ptr<PatchSet> set) {
    sets_.push_back(std::move(set));
    return sets_.back().get();
}

void PatchSetList::Delete(PatchSet* set, PatchMap& map) {
    map.Forget(set);
    for (auto it = sets_.begin(); it != sets_.end(); ++it) {
        if (it->get() == set) {
            sets_.erase(it);
            return;
        }
    }
}

PatchSet* PatchSetList::Find(const std::string& name) const {
    for (const auto& set : sets_)
        if (set->name == name) return set.get();
    return nullptr;
}

bool SavePatchSet(const PatchSet& set, const std::string& seqDir) {
    if (set.fileName.empty()) return false;
    return WritePatchSet(set, JoinPath(seqDir, set.fileName));
}

bool RemovePatchSetFile(const PatchSet& set, const std::string& seqDir) {
    if (set.fileName.empty()) return true;
    return DeleteFile(JoinPath(seqDir, set.fileName).c_str()) == 0 || errno == ENOENT;
}

}  // namespace vell::sequencer
