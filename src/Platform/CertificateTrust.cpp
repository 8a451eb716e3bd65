/*
 * Verifies a server's DER certificate chain with OpenSSL against the authorities of one file. The
 * leaf and the intermediates are decoded, the file is loaded into a store of its own, and purpose
 * and host are set on the context before the verdict is taken. A failure at any of the checked
 * steps answers false, and owning pointers free the OpenSSL objects on each return.
 */
#include "Platform/CertificateTrust.hpp"

#include <memory>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace fleet {

namespace {

// One deleter for the OpenSSL types used here; the overload for a stack frees the certificates in
// it as well.
struct Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
    void operator()(STACK_OF(X509) * chain) const { sk_X509_pop_free(chain, X509_free); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

Owned<X509> certificateOf(const std::string& der)
{
    // d2i_X509 moves the pointer it is given past the bytes it reads, hence this local one. Bytes
    // it cannot decode give null.
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    return Owned<X509>(d2i_X509(nullptr, &bytes, static_cast<long>(der.size())));
}

} // namespace

bool chainLeadsToAuthority(const std::vector<std::string>& derChain, const std::filesystem::path& authorityFile,
                           std::string_view host)
{
    if (derChain.empty() || host.empty())
        return false;
    const Owned<X509> leaf = certificateOf(derChain.front());
    Owned<STACK_OF(X509)> intermediates(sk_X509_new_null());
    if (!leaf || !intermediates)
        return false;
    for (std::size_t i = 1; i < derChain.size(); ++i) {
        Owned<X509> certificate = certificateOf(derChain[i]);
        // A failed push returns 0 and leaves the certificate owned here, so ownership is given up
        // only after success.
        if (!certificate || !sk_X509_push(intermediates.get(), certificate.get()))
            return false;
        certificate.release(); // the stack holds it now
    }
    // Only the authorities of the file: neither the system's nor a certificate the server sent
    // can stand in for them.
    const Owned<X509_STORE> store(X509_STORE_new());
    if (!store || X509_STORE_load_file(store.get(), authorityFile.c_str()) != 1)
        return false;
    const Owned<X509_STORE_CTX> context(X509_STORE_CTX_new());
    // The context borrows the store, the leaf and the intermediates; being declared last, it is
    // freed before them.
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), intermediates.get()) != 1)
        return false;
    X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER);
    X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context.get());
    // The IP call needs a terminated string, which a string_view does not promise.
    const std::string name(host);
    // An address is matched against the certificate's IP entries, a name against its DNS ones.
    if (X509_VERIFY_PARAM_set1_ip_asc(parameters, name.c_str()) != 1 &&
        X509_VERIFY_PARAM_set1_host(parameters, name.data(), name.size()) != 1)
        return false;
    return X509_verify_cert(context.get()) == 1;
}

} // namespace fleet
