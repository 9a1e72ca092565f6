// monitor-passwd: reads the access password on standard input and prints the
// value for the password_hash key of the settings file; on standard error, how
// to keep that file (which holds the database password) to its owner.
#include "AppConfig.h"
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

    const QString settings = AppConfig::configuredPath();
    QTextStream note(stderr);
    note << "monitor-passwd: put the value above in the [access] group of " << settings
         << "; that file also holds the database password, so keep it to its owner: chmod 600 " << settings << Qt::endl;
    if (!AppConfig::exposureWarning(settings).isEmpty())
        note << "monitor-passwd: " << settings << " can now be read by other accounts: chmod 600 " << settings
             << Qt::endl;
    return 0;
}
