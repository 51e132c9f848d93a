#pragma once

// A line of rich text whose links Tab reaches one after the other (Return opens the one that
// has the keyboard). Qt moves between a label's links inside the label and tells assistive
// technology nothing; here each link is a child read as a link by its words, and the one the
// keyboard moves to is announced as focused.

#include <QtWidgets/QLabel>

#include <vector>

namespace ostrel {

class LinkTextLabel : public QLabel {
    Q_OBJECT
public:
    struct Link {
        QString href;
        QString text;
        int start = 0;
    };

    explicit LinkTextLabel(const QString &html, QWidget *parent = nullptr);
    ~LinkTextLabel() override;

    const std::vector<Link> &links() const { return m_links; }
    // The link that has the keyboard, or -1.
    int currentLink() const;
    // Opens the link as a click on it would.
    void activateLink(int index);
    // Between the keyboard's arrival on a link and that link's announcement.
    bool linkArriving() const { return m_linkArriving; }

protected:
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void readLinks();
    void announceCurrent();

    std::vector<Link> m_links;
    int m_length = 0;
    bool m_linkArriving = false;
};

} // namespace ostrel
