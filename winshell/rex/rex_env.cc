/*
 * Keeps the environment as an ordered list of "name=value" strings that start-up code fills from
 * the process array, edits by name and later trims back with Restore. The rest converts paths
 * between drive and slash forms, builds a home directory from the usual Windows variables and
 * picks the numeric access code. Put, PutEntry and Unset all go through Find, which, like Get,
 * takes the first entry whose name matches exactly, so later entries with the same name are left
 * as they are by all four.
 */
#include "winshell/rex/rex_env.h"

#include <algorithm>
#include <array>

namespace rex {

namespace {
bool HasName(const std::string& entry, std::string_view name) {
    // The length test keeps "PATH" from matching an entry that is just "PATH", and the '=' test
    // keeps it from matching "PATHEXT=...".
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
}
}  // namespace

Environment::Environment(char** environ) {
    for (char** e = environ; e && *e; ++e) entries_.emplace_back(*e);
    // The entries taken from the process array set the start-up length that Restore goes back to;
    // a null array gives an empty list.
    original_count_ = entries_.size();
}

Environment::Environment(std::vector<std::string> entries)
    : entries_(std::move(entries)), original_count_(entries_.size()) {}

std::vector<std::string>::iterator Environment::Find(std::string_view name) {
    return std::find_if(entries_.begin(), entries_.end(), [&](const std::string& e) { return HasName(e, name); });
}

std::optional<std::string> Environment::Get(std::string_view name) const {
    for (const std::string& e : entries_)
        if (HasName(e, name)) return e.substr(name.size() + 1);
    return std::nullopt;
}

void Environment::Put(std::string_view name, std::string_view value) {
    std::string entry(name);
    entry += '=';
    entry += value;
    auto found = Find(name);
    if (found != entries_.end())
        *found = std::move(entry);
    else
        entries_.push_back(std::move(entry));
}

void Environment::PutEntry(std::string_view entry) {
    std::size_t eq = entry.find('=');
    // Text without '=' is ignored; only the first '=' splits, so "A=b=c" sets A to "b=c".
    if (eq == std::string_view::npos) return;
    Put(entry.substr(0, eq), entry.substr(eq + 1));
}

void Environment::Unset(std::string_view name) {
    auto found = Find(name);
    if (found == entries_.end()) return;
    std::size_t index = static_cast<std::size_t>(found - entries_.begin());
    entries_.erase(found);
    // Removing an entry inside the start-up part shrinks that part by one, so Restore still keeps
    // every remaining start-up entry; removing an appended entry leaves the count alone.
    if (index < original_count_) --original_count_;
}

void ConvertPathForm(std::string& path, PathForm to) {
    if (path.empty()) return;
    if (to == PathForm::Slash) {
        // For "D:\dir\file" the drive letter moves behind a new '/', giving "/D\dir\file", and the
        // backslashes then turn into "/D/dir/file".
        if (path.size() >= 2 && path[1] == ':') {
            char drive = path[0];
            path[0] = '/';
            path[1] = drive;
        }
        std::replace(path.begin(), path.end(), '\\', '/');
    } else {
        // Only "/X" or "/X/..." with a one-character first part gets a drive: "/D/dir" becomes
        // "D:/dir" and then "D:\dir", while "/dir/file" keeps its root and becomes "\dir\file".
        if (path[0] == '/' && path.size() >= 2 && (path.size() == 2 || path[2] == '/')) {
            path[0] = path[1];
            path[1] = ':';
        }
        std::replace(path.begin(), path.end(), '/', '\\');
    }
}

std::string GetHomeDir(const Environment& env) {
    if (auto home = env.Get("HOME")) return *home;
    std::string home = env.Get("HOMEDRIVE").value_or("");
    if (auto share = env.Get("HOMESHARE")) {
        // A share "\\server\share" adds only "\share", from the first backslash after the leading
        // pair; a share with no further backslash adds nothing.
        if (share->rfind("\\\\", 0) == 0) {
            std::size_t next = share->find('\\', 2);
            home += next == std::string::npos ? "" : share->substr(next);
        } else {
            home += *share;
        }
    }
    if (auto path = env.Get("HOMEPATH")) return home + *path;
    if (auto user = env.Get("USERNAME")) home += (home.empty() ? "\\users\\" : "\\") + *user;
    return home;
}

int SelectAccessMethod(const std::optional<std::string>& word, const std::string& display_name,
                       const std::function<std::optional<std::string>()>& read_address, std::string* complaint) {
    static constexpr std::array<std::pair<const char*, int>, 6> kAccessMethods{
        {{"tftp", 2}, {"nfs", 1}, {"nfs/tftp", 6}, {"dap", 5}, {"szq", 8}, {"zqsh", 10}}};
    if (word && !word->empty()) {
        for (const auto& [name, code] : kAccessMethods)
            if (*word == name) return code;
        *complaint = "bad access setting \"" + *word + "\", legal values are ";
        for (const auto& [name, code] : kAccessMethods) *complaint += "\"" + std::string(name) + "\" ";
        *complaint += "\n";
        return 0;
    }
    std::size_t colon = display_name.find(':');
    // A display name without a colon gives 0, and the address is never asked for.
    if (colon == std::string::npos) return 0;
    std::size_t last_colon = display_name.rfind(':');
    // The address is read whenever there is a colon, before the "::" test: "host:0" gives 8 when
    // the property reads "0", "host::0" otherwise gives 5, and any other name gives 1.
    const std::optional<std::string> address_property = read_address();
    if (address_property && display_name.compare(last_colon + 1, std::string::npos, *address_property) == 0)
        return kAccessSzq;
    if (colon + 1 < display_name.size() && display_name[colon + 1] == ':') return kAccessDecnet;
    return 1;
}

}  // namespace rex
