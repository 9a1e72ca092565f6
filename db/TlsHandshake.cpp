#include "TlsHandshake.h"

#include <dlfcn.h>
#include <mysql.h>

namespace {
thread_local const TlsHandshake::Checks* t_checks = nullptr;

void apply(MYSQL* mysql, const TlsHandshake::Checks& checks)
{
    my_bool on = 1;
    if (checks.verifyServerName)
        mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    if (checks.requireTls)
        mysql_optionsv(mysql, MYSQL_OPT_SSL_ENFORCE, &on);
}
} // namespace

// Stands in front of the library's mysql_ssl_set(), which Qt's driver calls on
// its new handle with the TLS files, before it connects; the executables
// export it (db/CMakeLists.txt) so that the driver's plugin finds it first.
// It passes the files on unchanged and adds the checks of the open Scope.
extern "C" int STDCALL mysql_ssl_set(MYSQL* mysql, const char* key, const char* cert, const char* ca,
                                     const char* capath, const char* cipher)
{
    using Library = int(STDCALL*)(MYSQL*, const char*, const char*, const char*, const char*, const char*);
    static const auto library = reinterpret_cast<Library>(dlsym(RTLD_NEXT, "mysql_ssl_set"));
    if (!library)
        return 1;
    const int result = library(mysql, key, cert, ca, capath, cipher);
    if (t_checks)
        apply(mysql, *t_checks);
    return result;
}

TlsHandshake::Scope::Scope(const Checks& checks)
    : m_checks(checks)
    , m_previous(t_checks)
{
    t_checks = &m_checks;
}

TlsHandshake::Scope::~Scope()
{
    t_checks = m_previous;
}

bool TlsHandshake::verifiedServerName(st_mysql* handle)
{
    my_bool verify = 0;
    if (!handle || mysql_get_optionv(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify) != 0)
        return false;
    return verify != 0 && cipher(handle) != nullptr;
}

const char* TlsHandshake::protocol(st_mysql* handle)
{
    const char* version = nullptr;
    if (!handle || !cipher(handle) || mariadb_get_infov(handle, MARIADB_CONNECTION_TLS_VERSION, &version) != 0)
        return nullptr;
    return version;
}

const char* TlsHandshake::cipher(st_mysql* handle)
{
    return handle ? mysql_get_ssl_cipher(handle) : nullptr;
}
