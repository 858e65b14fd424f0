// The environment that goes with the remote command, path forms, the home
// directory and the access-method choice.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rex {

// The program's environment array, "name=value" entries. Names compare
// with case. Entries replaced in place stay replaced when the array goes
// back to its start-up length; appended ones go.
class Environment {
public:
    Environment() = default;
    explicit Environment(char** environ);
    explicit Environment(std::vector<std::string> entries);

    std::optional<std::string> Get(std::string_view name) const;
    // ZqPutEnv: replaces the first "name=" entry or appends one.
    void Put(std::string_view name, std::string_view value);
    // Puts a whole "name=value" entry.
    void PutEntry(std::string_view entry);
    // UnsetEnv: removes the first "name=" entry.
    void Unset(std::string_view name);
    // Back to the length the array had when it was made.
    void Restore() { entries_.resize(std::min(entries_.size(), original_count_)); }

    const std::vector<std::string>& entries() const { return entries_; }

private:
    std::vector<std::string>::iterator Find(std::string_view name);
    std::vector<std::string> entries_;
    std::size_t original_count_ = 0;
};

enum class PathForm { Slash, Drive };
// ConvertPathForm, in place: "D:\dir\file" <-> "/D/dir/file"; "/dir/file"
// to drive form is "\dir\file".
void ConvertPathForm(std::string& path, PathForm to);

// The home directory: HOME, else HOMEDRIVE + HOMESHARE (without its server
// part) + HOMEPATH, else with USERNAME.
std::string GetHomeDir(const Environment& env);

// The access code for the access word (when non-empty), else from the
// display name and the root's address property, which `read_address` is
// asked for only when the display name leaves the code to it (reading it
// is a round trip). A word not in the table gives 0 and the complaint
// text for standard error.
int SelectAccessMethod(const std::optional<std::string>& word, const std::string& display_name,
                       const std::function<std::optional<std::string>()>& read_address, std::string* complaint);

// Access codes with a meaning of their own.
constexpr int kAccessDecnet = 5;
constexpr int kAccessSzq = 8;
constexpr int kAccessZqsh = 10;

}  // namespace rex
