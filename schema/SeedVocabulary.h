#pragma once

#include <QDate>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// The words and fixed rows the demo data generator draws from, read from the data files compiled into the
// program (schema/data/vocabulary.json and schema/data/showcase.json).
class SeedVocabulary {
public:
    struct City {
        QString name;
        QString state;
        int ddd = 0;
        int weight = 0; // how many clients the city gets, relative to the others
    };
    struct Business {
        QString tradeWord; // used in the trade name (nomefantasia)
        QString activity;  // used in the company name (razaosocial)
    };
    struct WeightedVersion {
        QString version;
        int weight = 0;
    };
    struct FileOrder {
        QString name;
        QString url;
        QString folder;
        QString before;
        QString after;
        QString version;
        int active = 0;
        int daysAgo = 0; // registered this many days before today
    };
    struct Product {
        int codigo = 0;
        QString produto;
        QString versaoAtual;
        QDate dataVersao;
        QString observacao;
    };

    // The vocabulary of the program's own data files; stops the program when they cannot be read.
    static const SeedVocabulary& builtIn();

    // Reads both files; an empty result and the reason in *error when either is missing or malformed.
    static SeedVocabulary load(const QString& vocabularyPath, const QString& showcasePath, QString* error);

    QList<City> cities;
    QList<Business> businesses;
    QStringList familyNames;
    QStringList firstNames;
    QStringList tradeTags;
    QStringList technicians;
    QStringList mailProviders;
    QStringList problems;
    QStringList waitingTexts;
    QStringList closingNotes;
    QStringList pcNames;
    QList<WeightedVersion> currentVersions; // latest versions of up-to-date installations
    QStringList oldVersions;                // older than the minimum the board accepts
    QStringList messages;
    QList<FileOrder> fileOrders;
    QList<Product> products;
    // The showcase clients as written in their file; the generator resolves their dates against today.
    QJsonArray showcaseClients;

    // Index of the city with this name in `cities`, or -1.
    int cityIndex(const QString& name) const;
};
