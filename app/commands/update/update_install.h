#pragma once

// Installing an update inside the application: the package offered for this machine's
// architecture (the new program) is downloaded with its minisign signature, verified against the
// build's public key and bound to the offered version, checked to be a program for this machine
// that starts and answers that version, and only then renamed over the running program, whose
// former file stays beside it until the new one has come up (update_restart.h). Any thread;
// blocks while downloading.

#include "commands/update/update_channel.h"
#include "core/result.h"

#include <filesystem>
#include <string_view>

namespace lumvexa {

namespace fs = std::filesystem;

// Checks a minisign signature file for `data` with the public key given as the Base64 text of a
// minisign public key file: the key id, the signature over the data (plain, or over its
// BLAKE2b-512 hash) and the global signature that covers the trusted comment. Answers the trusted
// comment, which the signature vouches for.
[[nodiscard]] Result<std::string> verify_minisign_signature(std::string_view data, std::string_view signature_file,
    std::string_view public_key_setting);

// Whether a trusted comment holds the field "version:<version>"; fields are separated by tabs or
// spaces.
[[nodiscard]] bool trusted_comment_names_version(std::string_view trusted_comment, std::string_view version);

// The running program's file, links resolved.
[[nodiscard]] fs::path running_program();

// Whether the running user may replace `program`; a system package's program is left to the
// package manager.
[[nodiscard]] bool running_program_is_replaceable(fs::path const& program = running_program());

struct InstalledUpdate {
    std::string version;
    // The former program, kept beside the new one ("<program>.previous").
    fs::path previous;
};

// Finds the offered update, downloads and checks its package and installs it over `program`. Fails
// with one line of text, having changed nothing.
[[nodiscard]] Result<InstalledUpdate> install_update(UpdateConfig const& config, fs::path const& program);

} // namespace lumvexa
