#pragma once

#include <QtWidgets/QWidget>

namespace ostrel {

// The product wordmark of the welcome screen, 110 x 31, in the picture of the appearance (the
// program's icon when the picture is missing).
class LoginWelcomeWordmark : public QWidget {
    Q_OBJECT
public:
    explicit LoginWelcomeWordmark(QWidget *parent = nullptr);
    static QString resourceFor(bool dark);
    // The resource drawn now; empty when the icon stands in.
    QString shownResource() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ostrel
