#pragma once

struct st_mysql;

// The client library's own checks of a TLS handshake, switched on for the
// connections that Qt's MySQL driver opens.
//
// Qt 6.4's driver takes the CA, certificate and key files (SSL_CA, SSL_CERT,
// SSL_KEY) and hands them to the library, but has no key for the library's
// verification of the server's name, nor for refusing a server without TLS;
// and it makes its handle only inside its open(). While a Scope lives, every
// handle that this thread's driver gives its TLS files to has both switched on
// (MYSQL_OPT_SSL_VERIFY_SERVER_CERT, MYSQL_OPT_SSL_ENFORCE) before it connects.
class TlsHandshake {
public:
    struct Checks {
        bool verifyServerName = false; // the certificate must name the host connected to
        bool requireTls = false;       // a server that offers no TLS is refused before the login
    };

    class Scope {
    public:
        explicit Scope(const Checks& checks);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Checks m_checks;
        const Checks* m_previous;
    };

    // Whether the library verified the server's name on this open handle.
    static bool verifiedServerName(st_mysql* handle);
    // The TLS protocol and cipher of an open handle; empty when it is not encrypted.
    static const char* protocol(st_mysql* handle);
    static const char* cipher(st_mysql* handle);
};
