// VELLSEQ's entry point. The host has split the command line already, so its first
// argument is the word that names the file to open.
#include <string>

#include "platform/kernel.h"
#include "sequencer/sequencer_app.h"

int main(int argc, char** argv) {
    std::string commandLine;
    if (argc > 1) commandLine = argv[1];
    vell::sequencer::SequencerApp application(GetModuleHandle(nullptr), 0, commandLine.c_str(), 5);
    return application.Run();
}
