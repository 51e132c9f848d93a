#pragma once

#include <QtWidgets/QWidget>
#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace ostrel {

// The title of a list card: semibold 15.5, wrapped and cut at a number of lines.
class CardTitleLabel : public QWidget {
    Q_OBJECT
public:
    explicit CardTitleLabel(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

signals:
    void widthChanged(int width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_text;
    int m_maxLines = 1;
};

// One card of a meetings or notes list: the title (1 to 3 lines) and the preview always share
// three title lines, so every card has the same height and the footer sits in the same place. The
// dense card is one line: leading, title, trailing, footer. The card draws nothing of its own.
class UniformListCardView : public QWidget {
    Q_OBJECT
public:
    // `preview` is given the lines left for it (0 to 2) and returns the view to show (or none).
    using PreviewBuilder = std::function<QWidget *(int lines)>;

    UniformListCardView(const QString &title, bool dense, QWidget *leading, QWidget *trailing, PreviewBuilder preview,
                        QWidget *footer, QWidget *parent = nullptr);

    CardTitleLabel *titleLabel() const { return m_title; }
    // The lines the preview was last built for; -1 for a dense card.
    int previewLines() const { return m_previewLines; }
    QWidget *previewView() const { return m_preview; }

private:
    void titleWidthChanged(int width);

    bool m_dense;
    CardTitleLabel *m_title;
    PreviewBuilder m_previewBuilder;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_preview = nullptr;
    int m_previewLines = -1;
};

} // namespace ostrel
