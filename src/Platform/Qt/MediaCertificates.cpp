#include "Platform/Qt/MediaCertificates.hpp"

#include <gio/gio.h>

#include <spdlog/spdlog.h>

namespace fleet {

bool trustMediaCertificateAuthority(const std::filesystem::path& caFile)
{
    GError* error = nullptr;
    // GIO reads the file again when it makes a connection, so it must stay where it is.
    GTlsDatabase* database = g_tls_file_database_new(caFile.c_str(), &error);
    if (!database) {
        spdlog::warn("The media player's certificate authorities cannot be read: {}",
                     error ? error->message : "unknown error");
        if (error)
            g_error_free(error);
        return false;
    }
    g_tls_backend_set_default_database(g_tls_backend_get_default(), database);
    g_object_unref(database);
    return true;
}

} // namespace fleet
