/*
 * Loads the generator's words and fixed rows from two JSON files and checks that the lists are
 * usable. load() parses both files, passes the first through three readers that each fill part of
 * one SeedVocabulary, and returns it only when hasEveryList() accepts it. builtIn() does this once
 * for the embedded files and keeps the result for the whole run. A missing or wrongly typed JSON
 * value is not reported by itself: it turns into an empty text, a zero or an empty list.
 */
#include "SeedVocabulary.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdlib>

namespace {

// Sets *object only on success; on failure it leaves it alone and puts the path and the reason in
// *error, so `error` must not be null. A file whose top level is a JSON array is refused too.
bool readObject(const QString& path, QJsonObject* object, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("%1: %2 at byte %3").arg(path, parseError.errorString()).arg(parseError.offset);
        return false;
    }
    *object = document.object();
    return true;
}

// A missing key, or one that is not an array, gives an empty list, which hasEveryList() catches
// for the lists it checks. An element that is not a string still takes a place in the list, as an
// empty text.
QStringList texts(const QJsonObject& object, const char* key)
{
    QStringList list;
    for (const QJsonValue& value : object.value(QLatin1String(key)).toArray())
        list << value.toString();
    return list;
}

void readCitiesAndBusinesses(const QJsonObject& words, SeedVocabulary& v)
{
    for (const QJsonValue& value : words.value(QLatin1String("cities")).toArray()) {
        const QJsonObject city = value.toObject();
        // The values fill City by position, so they must keep the order of its fields: name,
        // state, ddd, weight. The two integers are neighbours, and swapping them would still
        // compile.
        v.cities.append({city.value(QLatin1String("name")).toString(), city.value(QLatin1String("state")).toString(),
                         city.value(QLatin1String("ddd")).toInt(), city.value(QLatin1String("weight")).toInt()});
    }
    for (const QJsonValue& value : words.value(QLatin1String("businesses")).toArray()) {
        const QJsonObject business = value.toObject();
        v.businesses.append({business.value(QLatin1String("tradeWord")).toString(),
                             business.value(QLatin1String("activity")).toString()});
    }
}

void readWordLists(const QJsonObject& words, SeedVocabulary& v)
{
    v.familyNames = texts(words, "familyNames");
    v.firstNames = texts(words, "firstNames");
    v.tradeTags = texts(words, "tradeTags");
    v.technicians = texts(words, "technicians");
    v.mailProviders = texts(words, "mailProviders");
    v.problems = texts(words, "problems");
    v.waitingTexts = texts(words, "waitingTexts");
    v.closingNotes = texts(words, "closingNotes");
    v.pcNames = texts(words, "pcNames");
    v.oldVersions = texts(words, "oldVersions");
    v.messages = texts(words, "messages");
}

// The current versions and the fixed rows of `arquivos` and `brisalto`.
void readVersionsAndRows(const QJsonObject& words, SeedVocabulary& v)
{
    for (const QJsonValue& value : words.value(QLatin1String("currentVersions")).toArray()) {
        const QJsonObject version = value.toObject();
        v.currentVersions.append(
            {version.value(QLatin1String("version")).toString(), version.value(QLatin1String("weight")).toInt()});
    }
    for (const QJsonValue& value : words.value(QLatin1String("fileOrders")).toArray()) {
        const QJsonObject order = value.toObject();
        // Filled by position in the order of FileOrder's fields. The age stays a number of days
        // here, because the reference date is not known while loading.
        v.fileOrders.append(
            {order.value(QLatin1String("name")).toString(), order.value(QLatin1String("url")).toString(),
             order.value(QLatin1String("folder")).toString(), order.value(QLatin1String("before")).toString(),
             order.value(QLatin1String("after")).toString(), order.value(QLatin1String("version")).toString(),
             order.value(QLatin1String("active")).toInt(), order.value(QLatin1String("daysAgo")).toInt()});
    }
    for (const QJsonValue& value : words.value(QLatin1String("products")).toArray()) {
        const QJsonObject product = value.toObject();
        // A date text that is not in ISO form gives an invalid QDate instead of an error.
        v.products.append({product.value(QLatin1String("codigo")).toInt(),
                           product.value(QLatin1String("produto")).toString(),
                           product.value(QLatin1String("versaoAtual")).toString(),
                           QDate::fromString(product.value(QLatin1String("dataVersao")).toString(), Qt::ISODate),
                           product.value(QLatin1String("observacao")).toString()});
    }
}

// Whether every list the generator draws from has something to draw.
bool hasEveryList(const SeedVocabulary& v)
{
    // SeedRandom::pick() has no element to return from an empty list, so such a list must be
    // refused before anything is drawn. familyNames needs at least two entries, the other lists
    // here one. messages, fileOrders, products and showcaseClients are not part of the check and
    // may be empty.
    return !(v.cities.isEmpty() || v.businesses.isEmpty() || v.familyNames.size() < 2 || v.firstNames.isEmpty() ||
             v.tradeTags.isEmpty() || v.technicians.isEmpty() || v.mailProviders.isEmpty() || v.problems.isEmpty() ||
             v.waitingTexts.isEmpty() || v.closingNotes.isEmpty() || v.pcNames.isEmpty() || v.oldVersions.isEmpty() ||
             v.currentVersions.isEmpty());
}

} // namespace

const SeedVocabulary& SeedVocabulary::builtIn()
{
    // The static local runs the loader on the first call only, and later calls return the same
    // object. The ":/" paths name resources embedded in the program. A failure ends the process
    // with code 3, distinct from the 2 that main() returns for its own errors.
    static const SeedVocabulary vocabulary = [] {
        QString error;
        SeedVocabulary loaded =
            load(QStringLiteral(":/seed/vocabulary.json"), QStringLiteral(":/seed/showcase.json"), &error);
        if (!error.isEmpty()) {
            QTextStream(stderr) << "monitor-seed: " << error << '\n';
            std::exit(3);
        }
        return loaded;
    }();
    return vocabulary;
}

SeedVocabulary SeedVocabulary::load(const QString& vocabularyPath, const QString& showcasePath, QString* error)
{
    QJsonObject words;
    QJsonObject showcase;
    // The second file is read only if the first one succeeded, so *error describes the first
    // failure.
    if (!readObject(vocabularyPath, &words, error) || !readObject(showcasePath, &showcase, error))
        return {};

    SeedVocabulary v;
    readCitiesAndBusinesses(words, v);
    readWordLists(words, v);
    readVersionsAndRows(words, v);
    v.showcaseClients = showcase.value(QLatin1String("clients")).toArray();

    if (!hasEveryList(v)) {
        *error = QStringLiteral("%1: a list of words is missing or empty").arg(vocabularyPath);
        return {};
    }
    // builtIn() tells success from failure by this text alone, so it has to be empty here even if
    // the caller passed in a used string.
    error->clear();
    return v;
}

int SeedVocabulary::cityIndex(const QString& name) const
{
    // The comparison is exact, including case and accents, and the first match wins if a name
    // occurs twice.
    for (qsizetype i = 0; i < cities.size(); ++i) {
        if (cities.at(i).name == name)
            return int(i);
    }
    return -1;
}
