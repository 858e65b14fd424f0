/*
 * Turns the daemon's HENV and HARG string lists into the environment and argument vector of a
 * detached host command; the caller asks HostCommandPathIsFixed whether to search PATH for the
 * first word.
 */
#include "winshell/rex/rex_hostcmd.h"

namespace rex {

std::vector<std::string> ParseHostCommand(const std::vector<std::string>& harg) {
    std::vector<std::string> words;
    for (std::size_t i = 1; i < harg.size(); ++i) {
        // Elements beginning with '-' are skipped; an empty element still reaches the break below,
        // so it ends the scan with no words.
        if (!harg[i].empty() && harg[i][0] == '-') continue;
        const std::string& element = harg[i];
        std::size_t at = 0;
        while (true) {
            std::size_t start = element.find_first_not_of(" \t", at);
            if (start == std::string::npos) break;
            std::size_t end = element.find_first_of(" \t", start);
            if (end == std::string::npos) end = element.size();
            std::string word = element.substr(start, end - start);
            if (word != "&") words.push_back(word);
            at = end;
        }
        // A lone "&" word was already dropped; here only a trailing "&" on the last word is cut,
        // so "run x&" gives "run", "x".
        if (!words.empty() && words.back().size() > 1 && words.back().back() == '&') words.back().pop_back();
        break;
    }
    return words;
}

Environment HostCommandEnvironment(const std::vector<std::string>& henv,
                                   const std::optional<std::string>& original_access, bool host_nt) {
    Environment env(henv);
    if (original_access)
        env.Put("VRNZQ_ACCESS", *original_access);
    else
        env.Unset("VRNZQ_ACCESS");
    if (host_nt) {
        for (const char* name : {"VRNZQ_CWD", "HOME", "VRNZQ_HOME"}) {
            if (auto value = env.Get(name)) {
                ConvertPathForm(*value, PathForm::Drive);
                env.Put(name, *value);
            }
        }
    }
    return env;
}

bool HostCommandPathIsFixed(const std::string& program) {
    // "\bin\tool" and "C:tool" count as fixed; "bin\tool" is searched along PATH.
    return (!program.empty() && program[0] == '\\') || (program.size() >= 2 && program[1] == ':');
}

}  // namespace rex
