// monitor-passwd: reads the access password on standard input and prints the
// value for the password_hash key of the settings file.
#include "PasswordHash.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    QString password = in.readLine();
    if (password.isNull()) {
        std::fputs("monitor-passwd: no password on standard input\n", stderr);
        return 1;
    }
    if (password.endsWith(QLatin1Char('\r')))
        password.chop(1);
    QTextStream(stdout) << PasswordHash::create(password) << Qt::endl;
    return 0;
}
