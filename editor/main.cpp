// VELLEDIT's entry point. The host has split the command line already, so its first
// argument is the word that names the file to open.
#include <string>

#include "editor/editor_application.h"
#include "platform/kernel.h"

int main(int argc, char** argv) {
    std::string commandLine;
    if (argc > 1) commandLine = argv[1];
    vell::editor::EditorApplication application(GetModuleHandle(nullptr), 0, commandLine.c_str(),
                                                5);
    return application.Run();
}
