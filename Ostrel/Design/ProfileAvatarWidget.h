#pragma once

#include "OstrelKit/Auth/ProfileAvatarModel.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

namespace ostrel {

// The small round picture of the signed-in person: the photo, else the initials, else a person
// icon, filling the widget and clipped to a circle. Decorative: hidden from accessibility. The
// photo loads while the widget is shown and restarts when the name's photo or the session changes.
class ProfileAvatarWidget : public QWidget {
    Q_OBJECT
public:
    // With the running program's services (server client, remote image cache, thumbnail decoding),
    // following the shared authentication client's sessions.
    explicit ProfileAvatarWidget(QWidget *parent = nullptr);
    ProfileAvatarWidget(ProfileAvatarModel::Services services, QWidget *parent = nullptr);

    void setName(const QString &name) { m_model.setName(name); }
    void setKey(const std::optional<QString> &key) { m_model.setKey(key); }
    // The font and colour of the initials and the icon come from the surrounding view.
    void setInitialsFont(const QFont &font);
    void setForegroundColor(const QColor &color);
    // The session is part of what a photo belongs to: after a sign-in or sign-out, look again.
    void sessionChanged()
    {
        m_model.identityMayHaveChanged();
        update();
    }

    ProfileAvatarModel &model() { return m_model; }

    // The decoder the program uses, wrapping a QImage in a QVariant.
    static QVariant decodeThumbnail(const QByteArray &bytes);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void paintPersonIcon(QPainter &painter, const QRectF &area) const;

    ProfileAvatarModel m_model;
    QFont m_font;
    QColor m_color = Qt::white;
};

} // namespace ostrel
