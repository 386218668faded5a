// relvo7ctl: the RELVO-7 relay from the command line, for scripts and machines
// without a display. Exit status: 0 success, 1 link or device failure, 2 usage.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <set>

#include "Verb.h"
#include "LinkOptions.h"
#include "Version.h"

using namespace relvo7::cli;

namespace {

void printHelp(std::ostream& out) {
    out << "relvo7ctl - talk to a RELVO-7 motor-protection relay over Modbus RTU or Modbus TCP\n\n"
           "usage: relvo7ctl VERB [ARGUMENTS] [OPTIONS]\n\nverbs:\n";
    std::vector<Verb> verbs = allVerbs();
    // Sorted by name so the list does not depend on the order allVerbs returns.
    std::sort(verbs.begin(), verbs.end(), [](const Verb& a, const Verb& b) { return a.name < b.name; });
    // The summaries line up in one column two spaces past the longest synopsis: if the longest is
    // 30 characters, a 20-character synopsis is followed by 12 spaces.
    size_t width = 0;
    for (const auto& v : verbs) width = std::max(width, v.synopsis.size());
    for (const auto& v : verbs)
        out << "  " << v.synopsis << std::string(width - v.synopsis.size() + 2, ' ') << v.summary << "\n";
    out << "\nconnection options (verbs that talk to the relay):\n"
           "  --tcp HOST[:PORT]        Modbus TCP (port 1 to 65535, 502 unless given)\n"
           "  --serial DEVICE          Modbus RTU on a serial port (ttyUSB0, /dev/ttyS1, ...)\n"
           "  --baud 9600|19200        line speed (9600)\n"
           "  --data 5|6|7|8           data bits (8)\n"
           "  --parity none|odd|even   parity (none)\n"
           "  --stop 1|2               stop bits (2)\n"
           "  --rs485                  the serial port in the kernel's RS-485 mode, RTS on while\n"
           "                           sending (native RS-485 ports; USB adapters need no option)\n"
           "  --address N              relay address, 1 to 247 (1)\n"
           "  --timeout MS             reply time-out in milliseconds, 50 to 60000 (500)\n"
           "  --retries N              attempts per operation (3)\n"
           "\ncommon options:\n"
           "  --json                   one JSON object instead of text\n"
           "  --help                   this text\n"
           "  --version                the program's version\n";
}

// The longest registered verb name that the words start with ("db info" before "db").
const Verb* findVerb(const std::vector<std::string>& words, size_t& used) {
    // Each verb name is split at its spaces and compared word by word with the leading
    // command-line words. The match with the most words wins, and on a tie the earlier verb is
    // kept because the comparison is strict.
    const Verb* best = nullptr;
    for (const auto& v : allVerbs()) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t sp; (sp = v.name.find(' ', start)) != std::string::npos; start = sp + 1)
            parts.push_back(v.name.substr(start, sp - start));
        parts.push_back(v.name.substr(start));
        // A name with more words than the command line cannot match, and this check keeps
        // std::equal from reading past the end of words.
        if (parts.size() > words.size()) continue;
        if (!std::equal(parts.begin(), parts.end(), words.begin())) continue;
        // used must start at 0; it holds the word count of the best match so far.
        if (!best || parts.size() > used) {
            best = &v;
            used = parts.size();
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    // With no words, help goes to standard error with the usage status; with an explicit help
    // request it goes to standard output and the program succeeds.
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        printHelp(words.empty() ? std::cerr : std::cout);
        return words.empty() ? ExitUsage : ExitOk;
    }
    // --version is recognised only as the first word.
    if (words[0] == "--version") {
        std::cout << "relvo7ctl " << relvo7::kProgramVersion << "\n";
        return ExitOk;
    }
    size_t used = 0;
    const Verb* verb = findVerb(words, used);
    if (!verb) {
        // The first word of a group of verbs ("db"): name the verbs of the group.
        std::vector<const Verb*> group;
        for (const auto& v : allVerbs())
            if (v.name.rfind(words[0] + " ", 0) == 0) group.push_back(&v);
        if (!group.empty()) {
            std::sort(group.begin(), group.end(), [](const Verb* a, const Verb* b) { return a->name < b->name; });
            std::cerr << "relvo7ctl " << words[0] << ": say which one:\n";
            for (const Verb* v : group) std::cerr << "  relvo7ctl " << v->synopsis << "\n    " << v->summary << "\n";
            return ExitUsage;
        }
        std::cerr << "relvo7ctl: unknown verb '" << words[0] << "' (relvo7ctl --help lists them)\n";
        return ExitUsage;
    }
    // The words after the verb's name, such as "x.day --json" after "db info".
    std::vector<std::string> rest(words.begin() + static_cast<long>(used), words.end());
    // --help anywhere after the verb wins over all other arguments, and it is checked before
    // parsing, so an unknown option cannot keep the help from printing.
    if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
        std::cout << "usage: relvo7ctl " << verb->synopsis << "\n  " << verb->summary << "\n";
        return ExitOk;
    }
    std::set<std::string> valueOptions(verb->valueOptions.begin(), verb->valueOptions.end());
    std::set<std::string> flagOptions(verb->flagOptions.begin(), verb->flagOptions.end());
    // Every verb accepts --json; only verbs that set usesLink accept the link options.
    flagOptions.insert("--json");
    if (verb->usesLink) {
        valueOptions.insert(linkValueOptions().begin(), linkValueOptions().end());
        flagOptions.insert(linkFlagOptions().begin(), linkFlagOptions().end());
    }
    try {
        Args args = Args::parse(rest, valueOptions, flagOptions);
        return verb->run(args);
    } catch (const UsageError& e) {
        std::cerr << "relvo7ctl " << verb->name << ": " << e.what() << "\nusage: relvo7ctl " << verb->synopsis
                  << "\n";
        return ExitUsage;
    }
}
