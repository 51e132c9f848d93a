#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

class QLabel;
class QVBoxLayout;

namespace ostrel {

// The boxed note with an information icon that lists what concerns the whole import, one block
// per message, in order; read out as one element.
class GuidedImportInformationNotice : public QWidget {
    Q_OBJECT
public:
    explicit GuidedImportInformationNotice(QWidget *parent = nullptr);
    void setMessages(const QStringList &messages);
    QStringList messages() const { return m_messages; }
    QLabel *icon() const { return m_icon; }
    // The shown blocks, in order.
    QList<QLabel *> messageLabels() const { return m_labels; }

private:
    void recolour();

    QStringList m_messages;
    QLabel *m_icon = nullptr;
    QVBoxLayout *m_lines = nullptr;
    QList<QLabel *> m_labels;
};

} // namespace ostrel
