/*
 * Makes the demo messages from the vocabulary's texts, addressed to clients picked at random, and
 * then attaches files to two of them. The clients must be complete beforehand, because each
 * message copies its recipient's CNPJ from the list.
 */
#include "MessageRecordMaker.h"

#include "SeedRandom.h"
#include "SeedText.h"
#include "SeedVocabulary.h"

#include <algorithm>

MessageRecordMaker::MessageRecordMaker(SeedRandom& random, const SeedVocabulary& words, const QDate& today)
    : m_random(random)
    , m_words(words)
    , m_today(today)
{
}

QList<MessageRecord> MessageRecordMaker::make(const QList<ClientRecord>& clients)
{
    QList<MessageRecord> messages;
    // Without clients there is no recipient to draw, and the index range below would be empty.
    if (clients.isEmpty())
        return messages;
    const QString origin = DemoSeeder::formatCnpj(DemoSeeder::withCnpjCheckDigits(QStringLiteral("074561230001")));
    // At most one message per text and no more than there are clients; a client may still receive
    // several.
    const int count = int(std::min(m_words.messages.size(), clients.size()));
    for (int i = 0; i < count; ++i) {
        MessageRecord msg;
        msg.idMsg = i + 1;
        msg.cnpj = clients[m_random.between(0, int(clients.size()) - 1)].cnpj;
        msg.mensagem = m_words.messages[i];
        msg.leu = m_random.chance(0.5) ? 1 : 0;
        msg.tipo = i == 4 ? 2 : 1;
        msg.nomeAnexo = QStringLiteral("");
        msg.dataEnvio = m_today.addDays(-m_random.between(0, 30));
        msg.horaEnvio = SeedText::clockText(m_random.timeOfDay(8, 18));
        msg.cnpjOrigem = origin;
        messages.append(msg);
    }
    // Runs after the loop because it finds its messages by position.
    attachFiles(messages);
    return messages;
}

// Draws nothing at random, so the attachments are the same for every seed. With too few messages
// an attachment is simply left out.
void MessageRecordMaker::attachFiles(QList<MessageRecord>& messages)
{
    if (messages.size() > 1) {
        MessageRecord& notes = messages[1];
        notes.nomeAnexo = QStringLiteral("notas-da-versao.txt");
        for (int i = 1; i <= 400; ++i)
            notes.anexo += "Item " + QByteArray::number(i) + ": ajuste na emissao da NFC-e.\r\n";
    }
    if (messages.size() > 3) {
        MessageRecord& stock = messages[3];
        stock.nomeAnexo = QStringLiteral("balanco-estoque.csv");
        stock.anexo = "codigo;descricao;quantidade\r\n";
        // Codes run from 1001 to 7000. The quantity varies between 0 and 500: item 1 gets 37, item
        // 14 gets 518 % 501 = 17.
        for (int i = 1; i <= 6000; ++i)
            stock.anexo += QByteArray::number(1000 + i) + ";PRODUTO " + QByteArray::number(i) + ";" +
                           QByteArray::number(i * 37 % 501) + "\r\n";
    }
}
