#pragma once

#include <filesystem>

namespace fleet {

// Makes the media player's HTTPS connections (GStreamer's, made through GIO) trust the
// certificate authorities of `caFile` instead of the system's: the simulated server of the
// demo and the tests, the only video service such a run reaches, signs with its own. It holds
// for the whole process, for connections made after it; the file must stay while they are
// made. False, and nothing changed, when the file cannot be read.
bool trustMediaCertificateAuthority(const std::filesystem::path& caFile);

} // namespace fleet
