#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fleet {

// Whether a server's certificate chain, as it presented it (DER, its own certificate first,
// then the intermediates it sent), leads up to one of the authorities of the PEM file, holds
// at this time, serves a TLS server and names `host` (a name or an IP address). A chain that
// merely carries a trusted certificate somewhere, or a valid one for another host, is not
// trusted. Any thread.
bool chainLeadsToAuthority(const std::vector<std::string>& derChain, const std::filesystem::path& authorityFile,
                           std::string_view host);

} // namespace fleet
