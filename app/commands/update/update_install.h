#pragma once

// Installing an update inside the application: the offered package (the new program) is
// downloaded with its minisign signature, verified against the build's public key, and only then
// written beside the running program and renamed over it. Any thread; blocks while downloading.

#include "commands/update/update_channel.h"
#include "core/result.h"

#include <filesystem>
#include <string_view>

namespace lumvexa {

namespace fs = std::filesystem;

// Checks a minisign signature file for `data` with the public key given as the Base64 text of a
// minisign public key file: the key id, the signature over the data (plain, or over its
// BLAKE2b-512 hash) and the global signature that covers the trusted comment.
[[nodiscard]] Result<void> verify_minisign_signature(std::string_view data, std::string_view signature_file,
    std::string_view public_key_setting);

// The running program's file, links resolved.
[[nodiscard]] fs::path running_program();

// Whether the running user may replace `program`; a system package's program is left to the
// package manager.
[[nodiscard]] bool running_program_is_replaceable(fs::path const& program = running_program());

// Finds the offered update, downloads and verifies its package and installs it over `program`.
// Fails with one line of text, having changed nothing.
[[nodiscard]] Result<void> install_update(UpdateConfig const& config, fs::path const& program);

} // namespace lumvexa
