// Starting programs without a shell: the name is resolved here and handed straight to
// posix_spawn, so nothing in it is ever parsed as a command line.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/name_keys.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/testing_dialogs.h"

// Maps an old-desktop program name to a host file, starts it and answers with a SE_ code.
// ShellExecute checks the verb and name, then ResolveProgram tries the name as given and in its
// installed spelling, in the named directory or along the search path. The file and working
// directory are checked before posix_spawn so that each failure gets its own code. The search
// begins in the running program's directory, which SetShellProgramDirectory can replace.
extern char** environ;

namespace {

using vell::platform::DirectoryOf;
using vell::platform::FileNameOf;

using vell::platform::EqualNoCase;
using vell::platform::LowerCase;

std::string ToHostPath(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    // "C:\VELLEDIT\VELLEDIT.EXE" becomes "/VELLEDIT/VELLEDIT.EXE", while "C:VELLSEQ.EXE" becomes a
    // bare name and is searched for.
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        name.erase(0, 2);  // drive letters mean nothing here
    return name;
}

bool HasDrive(const char* name) {
    return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

// "VELLSEQ.EXE" is installed as "vellseq".
std::optional<std::string> HostProgramName(const std::string& base) {
    const std::string lower = LowerCase(base);
    // The length test keeps a bare ".exe" from becoming an empty name.
    if (lower.size() > 4 && lower.ends_with(".exe")) return lower.substr(0, lower.size() - 4);
    if (lower != base) return lower;
    return std::nullopt;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string& ProgramDirectoryOverride() {
    static std::string directory;
    return directory;
}

std::string RunningProgramDirectory() {
    if (!ProgramDirectoryOverride().empty()) return ProgramDirectoryOverride();
    std::string buffer(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return std::string();
    // readlink adds no terminator, so the string is cut to the count it returned.
    buffer.resize(static_cast<std::size_t>(n));
    return DirectoryOf(buffer);
}

std::vector<std::string> SearchDirectories() {
    std::vector<std::string> dirs;
    if (std::string own = RunningProgramDirectory(); !own.empty()) dirs.push_back(own);
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    std::size_t start = 0;
    // The <= lets a trailing colon yield a last, empty element. Empty elements mean the current
    // directory: "/bin::/opt" gives "/bin", "." and "/opt".
    while (start <= rest.size()) {
        std::size_t end = rest.find(':', start);
        if (end == std::string::npos) end = rest.size();
        dirs.push_back(end > start ? rest.substr(start, end - start) : ".");
        start = end + 1;
    }
    return dirs;
}

// Directories come before spellings: a lower-case match in an earlier directory wins over an exact
// match in a later one.
std::optional<std::string> FindOnSearchPath(const std::vector<std::string>& names) {
    for (const std::string& dir : SearchDirectories())
        for (const std::string& name : names) {
            const std::string candidate = dir + "/" + name;
            if (Exists(candidate) && !IsDirectory(candidate)) return candidate;
        }
    return std::nullopt;
}

struct Resolved {
    std::string path;
    // Since 0 means found, SE_ERR_OOM, which is also 0, cannot be reported through this field.
    UINT error = 0;  // 0: found
};

Resolved ResolveProgram(LPCSTR file) {
    const std::string host = ToHostPath(file);
    if (host.empty()) return {"", SE_ERR_FNF};
    std::vector<std::string> names{FileNameOf(host)};
    if (auto mapped = HostProgramName(FileNameOf(host))) names.push_back(*mapped);

    // The drive is tested on the original text because ToHostPath has removed it from host. Only a
    // path with a drive falls back to the search path.
    if (host.find('/') != std::string::npos) {
        const std::string dir = DirectoryOf(host);
        for (const std::string& name : names)
            if (Exists(dir + "/" + name)) return {dir + "/" + name, 0};
        // An old absolute path ("C:\VELLEDIT\VELLEDIT.EXE") names an installed program.
        if (HasDrive(file))
            if (auto found = FindOnSearchPath(names)) return {*found, 0};
        return {"", IsDirectory(dir) ? SE_ERR_FNF : SE_ERR_PNF};
    }
    if (auto found = FindOnSearchPath(names)) return {*found, 0};
    return {"", SE_ERR_FNF};
}

// Takes the error number that posix_spawn returns; errno is not consulted.
UINT SpawnError(int error) {
    switch (error) {
        case ENOENT:
            return SE_ERR_FNF;
        case ENOTDIR:
            return SE_ERR_PNF;
        case EACCES:
        case ENOEXEC:
        case EISDIR:
        case ELIBBAD:
        case ETXTBSY:
            return SE_ERR_BADFORMAT;
        case ENOMEM:
            return SE_ERR_NOMEMORY;
        default:
            return SE_ERR_OOM;
    }
}

}  // namespace

HINSTANCE ShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int) {
    if (verb && *verb && !EqualNoCase(verb, "open")) return SE_ERR_NOASSOC;
    if (!file || !*file) return SE_ERR_FNF;
    const Resolved program = ResolveProgram(file);
    if (program.error) return program.error;
    struct stat st;
    // A path with a slash was tested for existence alone, so a directory can get this far and is
    // refused here.
    if (stat(program.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        access(program.path.c_str(), X_OK) != 0)
        return SE_ERR_BADFORMAT;

    std::string workDir;
    if (directory && *directory) {
        workDir = ToHostPath(directory);
        // Checked here so that a missing directory answers SE_ERR_PNF; left to posix_spawn, its
        // ENOENT would read as a missing program.
        if (!IsDirectory(workDir)) return SE_ERR_PNF;
    }

    std::vector<std::string> args{program.path};
    if (parameters && *parameters) args.emplace_back(parameters);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not grow or go away before
    // posix_spawn returns.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The change of directory happens in the child; the caller's own stays as it is.
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return SpawnError(rc);

    // The program runs on its own; a waiter collects its exit so no zombie is left.
    try {
        // The pid is captured by value because this function returns while the program may still
        // run.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
    }
    // Also reached when no waiter thread could be made, since the program has already started.
    return SE_STARTED;
}

void vell::testing::SetShellProgramDirectory(const std::string& directory) {
    ProgramDirectoryOverride() = directory;
}
