#include "BenchSupport.h"

#include <QSqlError>
#include <algorithm>
#include <sys/resource.h>

namespace BenchSupport {

AppConfig loadConfig(const QString& path)
{
    AppConfig config;
    QString error;
    if (!config.load(path, &error))
        qFatal("%s", qPrintable(error));
    return config;
}

QSqlDatabase openDirect(const Connection::Settings& settings, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setHostName(settings.host);
    db.setPort(settings.port > 0 ? settings.port : 3306);
    db.setDatabaseName(settings.databaseName);
    db.setUserName(settings.userName);
    db.setPassword(settings.password);
    if (!db.open())
        qFatal("cannot connect: %s", qPrintable(db.lastError().text()));
    return db;
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace BenchSupport
