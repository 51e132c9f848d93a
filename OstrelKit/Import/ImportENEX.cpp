#include "OstrelKit/Import/ImportENEX.h"

#include "OstrelKit/Import/ImportArchive.h"
#include "OstrelKit/Import/ImportCSV.h"

#include <QtCore/QXmlStreamReader>

namespace ostrel::ImportENEX {

namespace {

const QString notEnex = QStringLiteral("This is not a valid Evernote ENEX export.");

class Reader {
public:
    bool parse(const QByteArray &bytes, const CancellationToken &cancel)
    {
        // Fed a piece at a time, so that a long text (a resource's data) arrives in pieces too
        // and its bounds hold while it streams.
        constexpr qsizetype piece = 1 << 20;
        QXmlStreamReader xml;
        xml.setNamespaceProcessing(false);
        qsizetype fed = 0;
        auto feed = [&] {
            const qsizetype n = std::min(piece, bytes.size() - fed);
            xml.addData(bytes.mid(fed, n));
            fed += n;
        };
        feed();
        int sinceCheck = 0;
        while (m_valid) {
            if (++sinceCheck == 1024) {
                sinceCheck = 0;
                cancel.throwIfCancelled();
            }
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::Invalid && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && fed < bytes.size()) {
                feed();
                continue;
            }
            if (xml.atEnd())
                break;
            switch (token) {
            case QXmlStreamReader::DTD:
                // Exports name Evernote's DTD and declare nothing; a declared entity could expand a
                // small file into gigabytes, so a document that declares any is refused.
                if (!xml.entityDeclarations().isEmpty() || !xml.notationDeclarations().isEmpty())
                    m_valid = false;
                break;
            case QXmlStreamReader::StartElement:
                start(xml.qualifiedName().toString());
                break;
            case QXmlStreamReader::EndElement:
                end(xml.qualifiedName().toString());
                break;
            case QXmlStreamReader::Characters:
                // Resource data goes straight to its Base64 alphabet: it is most of an export's bytes.
                if (m_resource && !m_stack.empty() && m_stack.back() == QLatin1String("data"))
                    appendBase64(xml.text());
                else
                    m_text += xml.text();
                break;
            default:
                break;
            }
        }
        return m_valid && !xml.hasError() && m_root && !m_notes.empty();
    }

    std::vector<Note> take() { return std::move(m_notes); }

    qint64 maximumResourceBytes = ImportArchive::maximumFileBytes;
    qint64 maximumTotalBytes = ImportArchive::maximumTotalBytes;

private:
    void start(const QString &name)
    {
        m_stack.push_back(name);
        m_text.clear();
        if (m_stack.size() == 1) {
            m_root = name == QLatin1String("en-export");
            if (!m_root) {
                m_valid = false;
                return;
            }
        }
        if (name == QLatin1String("data") && m_resource) {
            m_data.clear();
        } else if (name == QLatin1String("note")) {
            m_note = Note();
        } else if (name == QLatin1String("resource")) {
            m_resource = true;
            m_data.clear();
            m_mime.clear();
            m_name = QStringLiteral("attachment");
        }
    }

    void end(const QString &name)
    {
        if (m_resource) {
            if (name == QLatin1String("data"))
                m_dataText = m_data;
            else if (name == QLatin1String("mime"))
                m_mime = m_text;
            else if (name == QLatin1String("file-name"))
                m_name = m_text;
            else if (name == QLatin1String("resource"))
                finishResource();
        } else if (m_note) {
            if (name == QLatin1String("title"))
                m_note->title = m_text;
            else if (name == QLatin1String("content"))
                m_note->content = m_text;
            else if (name == QLatin1String("created"))
                m_note->created = m_text;
            else if (name == QLatin1String("updated"))
                m_note->updated = m_text;
            else if (name == QLatin1String("tag"))
                m_note->tags.append(m_text);
            else if (name == QLatin1String("note")) {
                m_notes.push_back(std::move(*m_note));
                m_note.reset();
            }
        }
        if (!m_stack.empty())
            m_stack.pop_back();
        m_text.clear();
    }

    void finishResource()
    {
        // Whole groups of four only: a cut-off group is damaged data, not a shorter resource.
        auto decoded = QByteArray::fromBase64Encoding(m_dataText, QByteArray::AbortOnBase64DecodingErrors);
        if (m_dataText.size() % 4 != 0)
            decoded.decodingStatus = QByteArray::Base64DecodingStatus::IllegalInputLength;
        m_dataText.clear();
        if (!decoded || decoded.decoded.size() > maximumResourceBytes ||
            m_resourceBytes + decoded.decoded.size() > maximumTotalBytes) {
            m_valid = false;
            return;
        }
        m_resourceBytes += decoded.decoded.size();
        if (m_note)
            m_note->resources.push_back({decoded.decoded, m_mime, m_name});
        m_resource = false;
        m_dataText.clear();
    }

    bool m_valid = true;
    bool m_root = false;
    std::vector<Note> m_notes;
    std::optional<Note> m_note;
    bool m_resource = false;
    std::vector<QString> m_stack;
    QString m_text;
    // Line breaks and other characters outside the alphabet are dropped; what is left must decode.
    // The bounds hold while the data streams in: four characters decode to three bytes, so a
    // resource too large is refused before it is kept whole, let alone decoded.
    void appendBase64(QStringView text)
    {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/' || u == '=')
                m_data.append(char(u));
        }
        const qint64 decodedAtLeast = (qint64(m_data.size()) / 4) * 3 - 2;
        if (decodedAtLeast > maximumResourceBytes || m_resourceBytes + decodedAtLeast > maximumTotalBytes) {
            m_valid = false;
            m_data.clear();
        }
    }

    QByteArray m_data;
    QByteArray m_dataText;
    QString m_mime;
    QString m_name;
    qint64 m_resourceBytes = 0;
};

} // namespace

std::vector<Note> notes(const QByteArray &bytes, qint64 maximumResourceBytes, qint64 maximumTotalBytes, const CancellationToken &cancel)
{
    Reader reader;
    reader.maximumResourceBytes = maximumResourceBytes;
    reader.maximumTotalBytes = maximumTotalBytes;
    if (!reader.parse(bytes, cancel))
        throw ImportCSV::Failure(notEnex);
    return reader.take();
}

} // namespace ostrel::ImportENEX
